#pragma once
#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Color32.h"
#include "engine/ui/UIVertex.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Canvas;
class CanvasSystem;
class RectTransform;
class Texture;

// Base of everything an interface draws. A graphic builds its vertices in its
// rectangle's space only when something changed (its fields, its rectangle's
// size, the canvas scale, the set of enabled mesh modifiers on its object) and
// keeps them in a mesh that the canvas pass draws with the matrix of the
// rectangle, so moving, scaling or fading a graphic rebuilds nothing.
// Vertex colour = colour x tint; the canvas groups above give the draw's opacity.
class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    // Takes touches: the event system's hit test considers it.
    bool raycastTarget = true;
    // nullptr draws with the default material of the kind ("UI" or "UIText").
    std::shared_ptr<Material> material;

    Color GetColor() const { return color; }
    void SetColor(Color c);
    // A second colour factor, owned by controls (press and disabled tints).
    Color GetTint() const { return tint; }
    void SetTint(Color c);
    // Fades the tint to target over real seconds (at once for 0 or less),
    // replacing a tint fade still running.
    void CrossFadeTint(Color target, float duration);

    // Asks for the vertices to be built again before the next draw.
    void SetVerticesDirty() { dirty = true; }

    RectTransform* GetRectTransform() const;
    Canvas* GetCanvas() const;

    // The vertices of the last build (modifiers applied) and the mesh of them.
    const std::vector<UIVertex>& Vertices() const { return vertices; }
    const Mesh& GetMesh() const { return mesh; }
    int RebuildCount() const { return rebuilds; }

    // Builds now if anything changed since the last build.
    void Refresh(const Rect& rect, float canvasScale, CanvasSystem& system);
    // Whether a point in the rectangle's space hits this graphic.
    virtual bool HitsLocalPoint(Vec2 local, const Rect& rect) const;

    virtual const Texture* MainTexture(CanvasSystem& system) const;
    virtual const Material* DefaultMaterial(CanvasSystem& system) const;

    void OnEnable() override;
    void OnDestroy() override;

protected:
    virtual void OnPopulateMesh(std::vector<UIVertex>& out, const Rect& rect, float canvasScale,
                                CanvasSystem& system) = 0;
    // Extra reasons to rebuild that a kind watches itself.
    virtual bool NeedsRebuild(float /*canvasScale*/, CanvasSystem& /*system*/) const { return false; }
    Color32 VertexColor() const { return Color32::From(color * tint); }
    // Appends one quad: lower-left, upper-left, upper-right, lower-right.
    static void AddQuad(std::vector<UIVertex>& out, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color32 c);

private:
    uint32_t ModifierMask();

    Color color = Color::White();
    Color tint = Color::White();
    Tween tintFade;
    std::vector<UIVertex> vertices;
    Mesh mesh;
    Rect builtRect{};
    uint32_t builtModifiers = 0;
    uint64_t modifierSignature = 0; // component set the slots below were found in
    uint32_t modifierSlots = 0;     // which of the first 32 components are modifiers
    int rebuilds = 0;
    bool dirty = true;
};

} // namespace eng
