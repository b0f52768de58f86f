/*
 * Turns the registered cameras, renderers and overlays into one frame of backend calls, and lends
 * temporary render textures from a pool. Cameras go in depth order, each filtering one shared,
 * sorted renderer list by its layer mask. Neighbouring draws that agree on material and texture
 * gather into a run, which must be flushed before anything else is drawn. A loan is named by
 * system id, slot and generation, so a handle can be resolved without a pointer to its system.
 */
#include "engine/render/RenderSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include <algorithm>

namespace eng {

namespace {
// Handles name their system by id, so a handle that outlives its engine reads empty.
thread_local std::vector<RenderSystem*> liveSystems;
// Starts at 1 because Resolve reads system 0 as a handle that was never set.
thread_local uint32_t nextSystemId = 1;
} // namespace

RenderSystem::RenderSystem(Engine& e) : engine(e), backend(std::make_unique<NullRenderBackend>()), id(nextSystemId++) {
    liveSystems.push_back(this);
    renderers.reserve(256);
    active.reserve(256);
    cameras.reserve(4);
    sortedCameras.reserve(4);
}

RenderSystem::~RenderSystem() {
    Shutdown(engine);
    std::erase(liveSystems, this);
}

// Storage goes back to the backend before the entries die. lastGeneration is not reset, so a slot
// filled again later cannot match a handle from before.
void RenderSystem::Shutdown(Engine&) {
    for (auto& e : pool)
        if (e.texture && e.texture->IsCreated()) e.texture->Release();
    pool.clear();
}

// Entries keep their slot and generation, so lent handles still resolve; their storage is made
// anew at the next Create.
void RenderSystem::SetBackend(std::unique_ptr<RenderBackend> b) {
    // Targets made by the old backend belong to it; let them go first.
    for (auto& e : pool)
        if (e.texture && e.texture->IsCreated()) e.texture->Release();
    backend = std::move(b);
}

void RenderSystem::AddRenderer(Renderer* r) { renderers.push_back(r); }
void RenderSystem::RemoveRenderer(Renderer* r) { std::erase(renderers, r); }
void RenderSystem::AddCamera(Camera* c) {
    // A camera listed twice would be drawn twice a frame.
    if (std::find(cameras.begin(), cameras.end(), c) == cameras.end()) cameras.push_back(c);
}
void RenderSystem::RemoveCamera(Camera* c) { std::erase(cameras, c); }
void RenderSystem::AddOverlay(RenderOverlay* o) { overlays.push_back(o); }
void RenderSystem::RemoveOverlay(RenderOverlay* o) { std::erase(overlays, o); }

// The lowest depth wins among enabled main cameras; on a tie the strict comparison keeps the one
// added first.
Camera* RenderSystem::MainCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras)
        if (c->isMain && c->IsActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
    return best;
}

// Takes the first free slot of exactly this size and format, or appends one. With two equal loans
// out as slots 0 and 1, generations 1 and 2, giving back the first and asking again lends slot 0
// as generation 3, so the handle with generation 1 stays empty.
RenderTextureHandle RenderSystem::GetTemporary(int w, int h, RenderTextureFormat format) {
    size_t slot = 0;
    while (slot < pool.size() && !(pool[slot].generation == 0 && pool[slot].texture->Width() == w &&
                                   pool[slot].texture->Height() == h && pool[slot].texture->Format() == format))
        ++slot;
    if (slot == pool.size()) pool.push_back({std::make_unique<RenderTexture>(w, h, format), 0});
    pool[slot].generation = ++lastGeneration;
    return RenderTextureHandle(id, static_cast<uint32_t>(slot), pool[slot].generation);
}

void RenderSystem::ReleaseTemporary(const RenderTextureHandle& handle) {
    // Another system's handle could match a slot and generation here by chance, hence the id
    // check.
    RenderTexture* t = handle.system == id ? Resolve(handle) : nullptr;
    if (!t) return;
    // Zero both frees the slot and empties every copy of the handle; the texture keeps its storage
    // for the next loan.
    pool[handle.slot].generation = 0;
    if (currentTarget == t) SetRenderTarget(nullptr);
}

RenderTexture* RenderSystem::Resolve(const RenderTextureHandle& handle) {
    // A free slot has generation 0, so without this test a handle with generation 0 would match
    // it.
    if (handle.system == 0 || handle.generation == 0) return nullptr;
    for (RenderSystem* s : liveSystems) {
        if (s->id != handle.system) continue;
        if (handle.slot >= s->pool.size()) return nullptr;
        const PoolEntry& e = s->pool[handle.slot];
        return e.generation == handle.generation ? e.texture.get() : nullptr;
    }
    return nullptr;
}

size_t RenderSystem::PooledInUse() const {
    size_t n = 0;
    for (const auto& e : pool) n += e.generation != 0 ? 1 : 0;
    return n;
}

void RenderSystem::SetRenderTarget(RenderTexture* t) {
    if (t && !t->IsCreated()) t->Create();
    currentTarget = t;
    backend->SetRenderTarget(t);
}

void RenderSystem::Step(FrameStage stage, Engine&) {
    if (stage == FrameStage::Render) RenderFrame();
}

void RenderSystem::RenderFrame() {
    ++framesRendered;
    backend->BeginFrame(screenWidth, screenHeight);
    // Sorts a copy, so that cameras keeps the order of registration that decides ties in depth.
    sortedCameras.assign(cameras.begin(), cameras.end());
    // Insertion sort: stable like std::stable_sort, without its temporary buffer
    // (one heap allocation every frame).
    for (size_t i = 1; i < sortedCameras.size(); ++i)
        for (size_t j = i; j > 0 && sortedCameras[j]->depth < sortedCameras[j - 1]->depth; --j)
            std::swap(sortedCameras[j], sortedCameras[j - 1]);
    // The renderers are kept in draw order (sorting order, then age), so a
    // camera's list is a filter of them; only a renderer added or an order
    // changed since the last frame makes them sort again.
    auto drawOrder = [](const Renderer* a, const Renderer* b) {
        // The serial leaves no ties, so the unstable std::sort has one possible result: orders 1,
        // 0, 1 with serials 5, 7, 6 draw as serials 7, 5, 6.
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->Serial() < b->Serial();
    };
    if (!std::is_sorted(renderers.begin(), renderers.end(), drawOrder)) {
        std::sort(renderers.begin(), renderers.end(), drawOrder);
        ++renderSorts;
    }
    // Drawing moves nothing and switches nothing on or off: each world matrix
    // is checked once per frame, and which renderers are on once.
    Transform::BeginUnchangingPass();
    batcher.BeginFrame();
    active.clear();
    for (Renderer* r : renderers)
        if (r->IsActiveAndEnabled()) active.push_back(r);
    for (Camera* cam : sortedCameras) {
        if (!cam->IsActiveAndEnabled()) continue;
        const float tw = static_cast<float>(cam->targetTexture ? cam->targetTexture->Width() : screenWidth);
        const float th = static_cast<float>(cam->targetTexture ? cam->targetTexture->Height() : screenHeight);
        // The camera's rect is a fraction of its target: x 0.5 and width 0.5 on a screen 720 wide
        // give a viewport from 360, 360 wide.
        Rect vp{cam->rect.x * tw, cam->rect.y * th, cam->rect.width * tw, cam->rect.height * th};
        if (cam->targetTexture && !cam->targetTexture->IsCreated()) cam->targetTexture->Create();
        backend->BeginPass(cam->ViewProjection(), cam->targetTexture, cam->clearFlags == CameraClear::SolidColor,
                           cam->backgroundColor, vp);
        const uint32_t mask = cam->cullingMask;
        for (Renderer* r : active) {
            // The & 31 keeps the shift inside the 32-bit mask; layer 3 is drawn when bit 3 is set.
            if (!((mask >> (r->gameObject().layer & 31)) & 1u)) continue;
            const Mesh* mesh = r->DrawMesh();
            const Material* mat = r->GetSharedMaterial().get();
            if (!mesh || !mat || mesh->IndexCount() == 0) continue;
            const Texture* texture = r->MainTexture();
            const Matrix4 model = r->DrawMatrix();
            // A merged draw has one matrix and no overrides, so a renderer with a property block,
            // rotation or scale must go out by itself.
            if (batching && r->batchable && r->PropertyBlock().IsEmpty() && DrawBatcher::IsTranslation(model)) {
                // Must come before the run fields are overwritten below, since FlushRun draws with
                // them.
                if (batcher.Count() > 0 && (mat != runMaterial || texture != runTexture)) FlushRun();
                if (batcher.Count() == 0) {
                    runFirst = r;
                    runFirstMesh = mesh;
                    runMaterial = mat;
                    runTexture = texture;
                    runFirstModel = model;
                }
                batcher.Add(*mesh, {model.m[12], model.m[13], model.m[14]});
                continue;
            }
            // The gathered renderers come earlier in draw order, so they go out before this one.
            FlushRun();
            const MaterialPropertyBlock* overrides = r->PropertyBlock().IsEmpty() ? nullptr : &r->PropertyBlock();
            backend->Draw(DrawItem{mesh, mat, overrides, texture, model, r->sortingOrder});
        }
        // A run belongs to the pass that gathered it, so it goes out before EndPass.
        FlushRun();
        backend->EndPass();
    }
    Transform::EndUnchangingPass();
    // The index and the size read each round let DrawOverlay add an overlay without breaking the
    // loop.
    for (size_t i = 0; i < overlays.size(); ++i) overlays[i]->DrawOverlay(*backend, screenWidth, screenHeight);
    backend->EndFrame();
}

void RenderSystem::FlushRun() {
    if (batcher.Count() == 0) return;
    if (batcher.Count() == 1) {
        batcher.Drop();
        backend->Draw(DrawItem{runFirstMesh, runMaterial, nullptr, runTexture, runFirstModel, runFirst->sortingOrder});
        return;
    }
    // Triangles of one draw blend in their order, so the merged mesh gives
    // the pixels the separate draws gave.
    const Mesh& merged = batcher.Finish();
    // The vertices already hold their offsets, hence the default matrix. A run may span sorting
    // orders: members of 2 and 3 go out as 2, the first one's.
    if (merged.IndexCount() > 0)
        backend->Draw(DrawItem{&merged, runMaterial, nullptr, runTexture, Matrix4{}, runFirst->sortingOrder});
}

} // namespace eng
