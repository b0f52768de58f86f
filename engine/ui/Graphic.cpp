/*
 * Decides when a graphic's vertices must be rebuilt and carries the new list through the enabled
 * modifiers into the mesh. The setters only raise a dirty flag; the work waits for Refresh, which
 * also compares the rectangle and the modifier mask with those of the last build, so several
 * changes before one Refresh cost one rebuild. The derived class supplies the geometry through
 * OnPopulateMesh and may add its own reasons through NeedsRebuild.
 */
#include "engine/ui/Graphic.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UILookup.h"

namespace eng {

Graphic::Graphic() { mesh.MarkDynamic(); }

Graphic::~Graphic() = default;

void Graphic::SetColor(Color c) {
    if (c == color) return;
    color = c;
    dirty = true;
}

void Graphic::SetTint(Color c) {
    if (c == tint) return;
    tint = c;
    dirty = true;
}

void Graphic::CrossFadeTint(Color target, float duration) {
    // Stops the earlier fade even when the new tint is set at once; otherwise it would go on
    // writing over the new value.
    tintFade.Kill(false);
    if (duration <= 0.0f) {
        SetTint(target);
        return;
    }
    Graphic* self = this;
    tintFade = GetEngine()
                   .GetSystem<TweenSystem>()
                   .To([self] { return self->tint; }, [self](Color c) { self->SetTint(c); }, target, duration, &tint)
                   .SetLink(this)
                   .SetUnscaledTime(true);
}

RectTransform* Graphic::GetRectTransform() const { return gameObject().GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const {
    for (const GameObject* go = &gameObject(); go; go = go->Parent())
        if (Canvas* c = go->GetComponent<Canvas>()) return c;
    return nullptr;
}

uint32_t Graphic::ModifierMask() {
    const GameObject& go = gameObject();
    const size_t n = go.ComponentCount() < 32 ? go.ComponentCount() : 32;
    // The dynamic_cast scan runs only when the signature changes. Enabled and destroying states
    // are read on every call: with modifiers in slots 0 and 2 and the second one disabled,
    // modifierSlots is 0b101 and the mask 0b001.
    const uint64_t signature = UILookup::Signature(go);
    if (signature != modifierSignature) {
        modifierSignature = signature;
        modifierSlots = 0;
        for (size_t i = 0; i < n; ++i)
            if (dynamic_cast<MeshModifier*>(go.GetComponentAt(i))) modifierSlots |= 1u << i;
    }
    uint32_t mask = 0;
    for (size_t i = 0; i < n; ++i) {
        const Component* c = go.GetComponentAt(i);
        if ((modifierSlots & (1u << i)) && c->IsEnabled() && !c->IsDestroying()) mask |= 1u << i;
    }
    return mask;
}

void Graphic::Refresh(const Rect& rect, float canvasScale, CanvasSystem& system) {
    const uint32_t mods = ModifierMask();
    if (!dirty && rect == builtRect && mods == builtModifiers && !NeedsRebuild(canvasScale, system)) return;
    // Cleared before the build, so a SetVerticesDirty call made during OnPopulateMesh or
    // ModifyMesh survives and causes another build at the next Refresh.
    dirty = false;
    builtRect = rect;
    builtModifiers = mods;
    ++rebuilds;
    vertices.clear();
    OnPopulateMesh(vertices, rect, canvasScale, system);
    const GameObject& go = gameObject();
    for (size_t i = 0; i < go.ComponentCount() && i < 32; ++i)
        if (mods & (1u << i))
            if (auto* m = dynamic_cast<MeshModifier*>(go.GetComponentAt(i))) m->ModifyMesh(vertices);
    system.Upload(mesh, vertices);
}

bool Graphic::HitsLocalPoint(Vec2 p, const Rect& r) const {
    return p.x >= r.XMin() && p.x <= r.XMax() && p.y >= r.YMin() && p.y <= r.YMax();
}

const Texture* Graphic::MainTexture(CanvasSystem& system) const { return system.WhiteTexture(); }

const Material* Graphic::DefaultMaterial(CanvasSystem& system) const { return &system.DefaultMaterial(); }

void Graphic::AddQuad(std::vector<UIVertex>& out, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color32 c) {
    out.push_back({Vec3{min.x, min.y, 0.0f}, c, uvMin});
    out.push_back({Vec3{min.x, max.y, 0.0f}, c, {uvMin.x, uvMax.y}});
    out.push_back({Vec3{max.x, max.y, 0.0f}, c, uvMax});
    out.push_back({Vec3{max.x, min.y, 0.0f}, c, {uvMax.x, uvMin.y}});
}

void Graphic::OnEnable() { dirty = true; }

// The fade's callbacks hold a raw pointer to this graphic, so the tween must not outlive it.
void Graphic::OnDestroy() { tintFade.Kill(false); }

} // namespace eng
