/*
 * Walks the object trees of the drawn canvases in two ways: DrawTree turns graphics into draw
 * items for the render backend, and RaycastTree finds the graphic under a screen point. Both get
 * an object's components from PartsOf and place rectangles from parent to child in the same way,
 * so touches land on what is shown. Registered canvases live in canvases, while sorted is a
 * scratch copy that each Sort rewrites. The constructor hooks the system into RenderSystem as an
 * overlay, and Shutdown unhooks it again.
 */
#include "engine/ui/CanvasSystem.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UILookup.h"
#include <algorithm>
#include <typeinfo>

namespace eng {

CanvasSystem::Parts CanvasSystem::PartsOf(const GameObject& go) {
    Parts p;
    p.rect = UILookup::FindExact<RectTransform>(go);
    const uint64_t signature = UILookup::Signature(go);
    // The cache lives on the RectTransform and holds while the object's signature is unchanged. It
    // keeps disabled components too, and the enabled test runs on each call, so switching a
    // graphic off or on takes effect without a rescan.
    if (p.rect && p.rect->parts.signature == signature) {
        const auto& cached = p.rect->parts;
        p.group = cached.group && cached.group->IsEnabled() ? cached.group : nullptr;
        p.graphic = cached.graphic && cached.graphic->IsEnabled() ? cached.graphic : nullptr;
        p.canvas = cached.canvas;
        return p;
    }
    CanvasGroup* group = nullptr;
    Graphic* graphic = nullptr;
    // The first graphic and first group in component order count, even when disabled: a disabled
    // graphic followed by an enabled one leaves the object without a graphic.
    for (size_t i = 0; i < go.ComponentCount(); ++i) {
        Component* c = go.GetComponentAt(i);
        if (c->IsDestroying()) continue;
        if (typeid(*c) == typeid(CanvasGroup)) {
            if (!group) group = static_cast<CanvasGroup*>(c);
        } else if (typeid(*c) == typeid(Canvas)) {
            p.canvas = true;
        } else if (auto* g = dynamic_cast<Graphic*>(c); g && !graphic) {
            graphic = g;
        }
    }
    // An object without a RectTransform has nowhere to keep the result and is scanned on each
    // call.
    if (p.rect) p.rect->parts = {signature, graphic, group, p.canvas};
    p.group = group && group->IsEnabled() ? group : nullptr;
    p.graphic = graphic && graphic->IsEnabled() ? graphic : nullptr;
    return p;
}

namespace {

// Camera canvases below overlay ones; then camera depth, sorting order, creation.
bool DrawsBefore(const Canvas* a, const Canvas* b) {
    const bool aOverlay = a->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
    const bool bOverlay = b->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
    // With a as overlay and b as camera canvas this gives false, so b draws first and a lands on
    // top.
    if (aOverlay != bOverlay) return !aOverlay;
    if (!aOverlay) {
        // A camera canvas without a camera counts as depth 0: after a camera of depth -1, before
        // one of depth 1.
        const float da = a->worldCamera ? a->worldCamera->depth : 0.0f;
        const float db = b->worldCamera ? b->worldCamera->depth : 0.0f;
        if (da != db) return da < db;
    }
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    // Without this tie-break, equal canvases would follow registration order, which changes when
    // one is removed and added again.
    return a->Serial() < b->Serial();
}

} // namespace

CanvasSystem::CanvasSystem(Engine& e) : engine(e) {
    canvases.reserve(16);
    sorted.reserve(16);
    white = std::make_shared<Texture2D>(1, 1);
    white->name = "UI white";
    uiMaterial = std::make_shared<Material>("UI", "UI default");
    textMaterial = std::make_shared<Material>("UIText", "UI text default");
    engine.GetSystem<RenderSystem>().AddOverlay(this);
    overlayAdded = true;
}

CanvasSystem::~CanvasSystem() = default;

CanvasSystem& CanvasSystem::Get() { return Engine::Current().GetSystem<CanvasSystem>(); }

// Clearing overlayAdded makes a second call skip the removal. The materials stay until
// destruction.
void CanvasSystem::Shutdown(Engine&) {
    if (overlayAdded)
        if (RenderSystem* rs = engine.FindSystem<RenderSystem>()) rs->RemoveOverlay(this);
    overlayAdded = false;
    // Textures go while the backend that may hold their GPU copies still lives.
    defaultFont.reset();
    white.reset();
}

// The list holds raw pointers, so a canvas must be removed before it is destroyed. Adding it twice
// still draws it once.
void CanvasSystem::Add(Canvas* canvas) {
    if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end()) canvases.push_back(canvas);
}

void CanvasSystem::Remove(Canvas* canvas) { std::erase(canvases, canvas); }

void CanvasSystem::Sort() {
    sorted.assign(canvases.begin(), canvases.end());
    // Insertion sort: a handful of canvases, and no temporary buffer.
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0 && DrawsBefore(sorted[j], sorted[j - 1]); --j) std::swap(sorted[j], sorted[j - 1]);
}

// The reference is to the shared scratch list; the next draw or raycast rewrites it.
const std::vector<Canvas*>& CanvasSystem::SortedCanvases() {
    // Sorting keys are public fields: sort every time rather than track changes.
    Sort();
    return sorted;
}

Font* CanvasSystem::DefaultFont() {
    if (!fontTried) {
        // Set before loading, so a failed load is not tried again every frame. A default path
        // changed after the first call has no effect here.
        fontTried = true;
        defaultFont = Font::Load(Font::DefaultPath());
        if (!defaultFont) Log::Error("Interface texts will not show: the bundled font did not load");
    }
    return defaultFont.get();
}

void CanvasSystem::Step(FrameStage stage, Engine&) {
    if (stage != FrameStage::LateUpdate) return;
    // Covers all registered canvases, drawn or not; DrawOverlay syncs the drawn ones again just
    // before walking them.
    for (Canvas* c : canvases) c->SyncRectTransform();
}

void CanvasSystem::Upload(Mesh& mesh, const std::vector<UIVertex>& vertices) {
    // Leftover vertices that do not fill a quad are dropped: 9 vertices give 2 quads and n = 8.
    // The scratch arrays are members so that their capacity is reused.
    const size_t quads = vertices.size() / 4, n = quads * 4;
    positions.resize(n);
    uvs.resize(n);
    colors.resize(n);
    for (size_t i = 0; i < n; ++i) {
        positions[i] = vertices[i].position;
        uvs[i] = vertices[i].uv0;
        colors[i] = vertices[i].color.ToColor();
    }
    indices.resize(quads * 6);
    for (size_t q = 0; q < quads; ++q) {
        // Each quad's corners must come in order around its edge, because the two triangles share
        // the diagonal b to b + 2. Quad 1 gets indices 4, 5, 6 and 6, 7, 4.
        const uint32_t b = static_cast<uint32_t>(q * 4);
        uint32_t* t = &indices[q * 6];
        t[0] = b;
        t[1] = b + 1;
        t[2] = b + 2;
        t[3] = b + 2;
        t[4] = b + 3;
        t[5] = b;
    }
    mesh.SetVertices(positions);
    mesh.SetUVs(uvs);
    mesh.SetColors(colors);
    mesh.SetTriangles(indices);
}

void CanvasSystem::DrawOverlay(RenderBackend& backend, int screenWidth, int screenHeight) {
    draws = 0;
    Sort();
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    backend.BeginPass(Matrix4::Ortho(0.0f, w, 0.0f, h, -1000.0f, 1000.0f), nullptr, false, Color::Clear(),
                      Rect{0.0f, 0.0f, w, h});
    for (Canvas* c : sorted) {
        if (!c->IsDrawn()) continue;
        c->SyncRectTransform();
        DrawTree(backend, *c, c->ScaleFactor(), c->gameObject(), c->RootPlacement(), 1.0f);
    }
    backend.EndPass();
    // Published only once the pass is complete, so DrawsLastFrame does not show a partial count.
    drawsLastFrame = draws;
}

void CanvasSystem::DrawTree(RenderBackend& backend, const Canvas& canvas, float scale, GameObject& go,
                            const RectPlacement& parent, float alpha) {
    const Parts parts = PartsOf(go);
    const bool root = &go == &canvas.gameObject();
    // A canvas further down draws as a canvas of its own.
    if (parts.canvas && !root) return;
    // For the canvas's own object, parent already is its placement; placing it again would apply
    // the rectangle twice.
    const RectPlacement placement = root ? parent : RectTransform::Place(parent, parts.rect, go.transform);
    // An alpha of 0.5 from above and 0.8 here give 0.4, or 0.8 when this group ignores its
    // parents.
    if (parts.group) alpha = (parts.group->ignoreParentGroups ? 1.0f : alpha) * parts.group->alpha;
    if (parts.graphic) {
        Graphic& g = *parts.graphic;
        // Must come before the index count is read, since refreshing may rebuild the mesh. It also
        // runs at opacity 0.
        g.Refresh(placement.rect, scale, *this);
        if (alpha > 0.0f && g.GetMesh().IndexCount() > 0) {
            DrawItem item;
            item.mesh = &g.GetMesh();
            item.material = g.material ? g.material.get() : g.DefaultMaterial(*this);
            item.mainTexture = g.MainTexture(*this);
            item.model = placement.toScreen;
            item.sortingOrder = canvas.sortingOrder;
            item.opacity = alpha;
            backend.Draw(item);
            ++draws;
        }
    }
    // Children draw after their parent and so on top of it. The walk goes on at alpha 0 because a
    // group below may ignore its parents and show again.
    for (size_t i = 0; i < go.ChildCount(); ++i) {
        GameObject* child = go.GetChild(i);
        if (child->ActiveSelf() && !child->IsDestroying()) DrawTree(backend, canvas, scale, *child, placement, alpha);
    }
}

Graphic* CanvasSystem::Raycast(Vec2 screen) {
    Sort();
    // Goes from the top canvas down, and the first canvas with a hit ends the search.
    for (size_t i = sorted.size(); i-- > 0;) {
        Canvas* c = sorted[i];
        if (!c->IsDrawn()) continue;
        Graphic* hit = nullptr;
        RaycastTree(*c, c->gameObject(), c->RootPlacement(), true, screen, hit);
        if (hit) return hit;
    }
    return nullptr;
}

void CanvasSystem::RaycastTree(const Canvas& canvas, GameObject& go, const RectPlacement& parent, bool blocks,
                               Vec2 screen, Graphic*& hit) {
    const Parts parts = PartsOf(go);
    const bool root = &go == &canvas.gameObject();
    if (parts.canvas && !root) return;
    const RectPlacement placement = root ? parent : RectTransform::Place(parent, parts.rect, go.transform);
    // Ignoring parents lifts only their block: the group's own blocksRaycasts must still be true.
    // The walk continues when blocks is false, as a deeper group may turn it on again.
    if (parts.group) blocks = (parts.group->ignoreParentGroups || blocks) && parts.group->blocksRaycasts;
    if (blocks && parts.graphic && parts.graphic->raycastTarget) {
        Vec2 local;
        // Tree order is drawing order: a later hit lies on top.
        if (RectTransform::ToLocal(placement.toScreen, screen, local) &&
            parts.graphic->HitsLocalPoint(local, placement.rect))
            hit = parts.graphic;
    }
    for (size_t i = 0; i < go.ChildCount(); ++i) {
        // ActiveSelf is enough, because the walk does not enter an inactive parent.
        GameObject* child = go.GetChild(i);
        if (child->ActiveSelf() && !child->IsDestroying()) RaycastTree(canvas, *child, placement, blocks, screen, hit);
    }
}

} // namespace eng
