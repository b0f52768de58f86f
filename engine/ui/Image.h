#pragma once
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include <memory>

namespace eng {

// A sprite (or, without one, a plain white rectangle) stretched over the
// rectangle and tinted by the colour.
class Image : public Graphic {
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return sprite; }
    void SetSprite(std::shared_ptr<Sprite> s);
    // Keeps the sprite's proportions, centred in the rectangle.
    bool GetPreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(bool value);
    // Nine pieces: the sprite's border edges keep their natural size (shrunk
    // together when the rectangle is smaller than they are), the middle stretches.
    bool GetSliced() const { return sliced; }
    void SetSliced(bool value);

    // The sprite's size in canvas units: its pixels scaled by the canvas's
    // reference pixels per unit over the sprite's pixels per unit.
    Vec2 NaturalSize() const;
    // Sizes the rectangle to the natural size (the anchors meet at anchorMin).
    void SetNativeSize();

    const Texture* MainTexture(CanvasSystem& system) const override;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& out, const Rect& rect, float canvasScale, CanvasSystem& system) override;

private:
    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;
    bool sliced = false;
};

} // namespace eng
