#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/PointerDownHandler.h"
#include <functional>
#include <vector>

namespace eng {
class Camera;
class Image;
class RectTransform;
} // namespace eng

// The saturation (x) / value (y) square. Its image is shaded by recolouring
// the vertices from four corner colours, one of which carries the hue. The
// square's pivot is its centre and the handle is anchored there.
class SVChannelPicker : public eng::Component,
                        public eng::MeshModifier,
                        public eng::PointerDownHandler,
                        public eng::DragHandler {
public:
    // Corner colours by the texture corner they reach: top-right at uv (0, 0),
    // top-left at (1, 0), bottom-right at (0, 1), bottom-left at (1, 1).
    eng::Color m_topLeftColor = eng::Color::White();
    eng::Color m_topRightColor = eng::Color::White();
    eng::Color m_bottomRightColor = eng::Color::White();
    eng::Color m_bottomLeftColor = eng::Color::White();
    // The canvas converts touches over its own camera; kept as the editor sets it.
    eng::Ref<eng::Camera> camera;
    eng::Ref<eng::RectTransform> rect;
    eng::Ref<eng::RectTransform> pointerRect;
    eng::Vec2 haflSizeDelta{};
    eng::Vec2 pointerNormalizedPosition{};
    eng::Ref<eng::Image> image;
    std::function<void()> OnValueChanged;

    eng::Vec2 normalizedValue() const { return pointerNormalizedPosition; }
    // Stored as given; the handle stays within the square.
    void SetNormalizedValue(eng::Vec2 value);

    // Sets the hue corner; dirty rebuilds the image so the shading shows it.
    void UpdateColor(eng::Color color, bool dirty);

    void Initalize();

    // Per channel, no clamping of t: lerp(lerp(b2, b1, t.x), lerp(a2, a1, t.x), t.y).
    static eng::Color Bilerp(eng::Color a1, eng::Color a2, eng::Color b1, eng::Color b2, eng::Vec2 t);

    void ModifyMesh(std::vector<eng::UIVertex>& vertices) override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override;

private:
    void Evaluate(eng::Vec2 touchPosition);
    void PlaceHandle(eng::Vec2 position);
};
