/*
 * Renders a won level into an off-screen target and passes the pixels to the picture store, one
 * piece per frame. Begin notes the roots and starts a short wait; LateUpdate then runs Prepare
 * once, DrawBand on a frame of its own for each band, and Finish last. The stage field decides
 * which step comes next, and a failed step goes through Abandon, which frees the target and
 * returns to Idle. Between frames the renderers are held as Refs, since an object may go away
 * meanwhile.
 */
#include "game/PictureCapture.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include <algorithm>
#include <cmath>
#include <limits>

// Defined here, where RenderTexture is a complete type: the header only declares it, and
// unique_ptr needs the whole type to delete it.
PictureCapture::PictureCapture() = default;
PictureCapture::~PictureCapture() = default;

void PictureCapture::Awake() {
    // Stores hand their results back through the main-thread queue.
    GetEngine().GetSystem<eng::MainThreadQueue>();
    renderers.reserve(256);
    drawn.reserve(256);
}

void PictureCapture::OnDestroy() { Abandon(); }

void PictureCapture::Begin(int levelNumber, const std::vector<eng::GameObject*>& objects, eng::Color paperColor) {
    if (!PictureStore::Current()) return;
    // A capture still under way is dropped in favour of the new one.
    Abandon();
    level = levelNumber;
    paper = paperColor;
    roots.clear();
    for (eng::GameObject* o : objects)
        if (o) roots.emplace_back(o);
    stage = Stage::Settling;
    waitFrames = kSettleFrames;
}

void PictureCapture::Abandon() {
    if (target) target->Release();
    target.reset();
    picture = {};
    drawn.clear();
    stage = Stage::Idle;
}

void PictureCapture::LateUpdate() {
    if (stage == Stage::Settling) {
        // With 2 settle frames the first call after Begin only counts down, the second prepares,
        // the third to sixth draw bands 0 to 3, and the seventh finishes.
        if (--waitFrames > 0) return;
        if (!Prepare()) return Abandon();
        stage = Stage::Drawing;
        nextBand = 0;
        return; // the target's storage is made in this frame, the first band drawn in the next
    }
    if (stage != Stage::Drawing) return;
    if (nextBand < kBands) {
        if (!DrawBand(nextBand++)) Abandon();
        return;
    }
    Finish();
}

// Where the picture lies and how big it is; the target to draw it in.
bool PictureCapture::Prepare() {
    renderers.clear();
    for (const auto& root : roots)
        if (eng::GameObject* o = root.Get()) o->GetComponentsInChildren<eng::Renderer>(renderers);
    std::erase_if(renderers, [](eng::Renderer* r) { return !r->IsActiveAndEnabled(); });
    constexpr float F = std::numeric_limits<float>::max();
    // Starts inside out, so the first corner replaces all four values; if nothing is drawn it
    // stays that way and the test below catches it.
    eng::Vec4 b{F, F, -F, -F};
    for (eng::Renderer* r : renderers) {
        const eng::Mesh* mesh = r->DrawMesh();
        if (!mesh || mesh->IndexCount() == 0 || !r->GetSharedMaterial()) continue;
        const eng::Matrix4 m = r->DrawMatrix();
        const eng::Vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();
        // All four corners are needed: once the matrix rotates the mesh, its lowest and highest
        // corners alone no longer bound it.
        for (const eng::Vec3 corner : {lo, eng::Vec3{hi.x, lo.y, 0}, eng::Vec3{lo.x, hi.y, 0}, hi}) {
            const eng::Vec3 p = m.MultiplyPoint({corner.x, corner.y, 0.0f});
            b = {std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y)};
        }
    }
    if (b.x > b.z || b.y > b.w) {
        eng::Log::Warning("Pictures: the won level draws nothing; no picture kept");
        return false;
    }
    // Paper around the picture, and no strip flatter than the limit.
    float w = b.z - b.x, h = b.w - b.y;
    // A picture of 100 by 20 gets 6 on each edge and becomes 112 by 32; the aspect limit then
    // raises its height to 84.
    const float pad = std::max(w, h) * kMargin;
    w += 2.0f * pad;
    h += 2.0f * pad;
    w = std::max(w, h / kMaxAspect);
    h = std::max(h, w / kMaxAspect);
    const float cx = (b.x + b.z) * 0.5f, cy = (b.y + b.w) * 0.5f;
    worldRect = {cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f};
    // Sides in whole thumbnail steps (so the thumbnail is an exact shrink) and whole bands.
    const int step = PictureStore::kPictureSize / PictureStore::kThumbnailSize * kBands;
    const int longSide = PictureStore::kPictureSize;
    // Rounded to the nearest whole step, but at least one, so a short side cannot come out as
    // zero.
    const int shortSide = std::max(step, static_cast<int>(std::lround(static_cast<float>(longSide) * std::min(w, h) /
                                                                      std::max(w, h) / static_cast<float>(step))) *
                                             step);
    const int pw = w >= h ? longSide : shortSide, ph = w >= h ? shortSide : longSide;
    // Keep the pixels square.
    if (w >= h) {
        // Rounding the short side changed its ratio to the long one, so the world rectangle is
        // fitted to the pixels about the same centre. Without this the picture would be slightly
        // stretched.
        const float fit = w * static_cast<float>(ph) / static_cast<float>(pw);
        worldRect.y = cy - fit * 0.5f, worldRect.w = cy + fit * 0.5f;
    } else {
        const float fit = h * static_cast<float>(pw) / static_cast<float>(ph);
        worldRect.x = cx - fit * 0.5f, worldRect.z = cx + fit * 0.5f;
    }
    // Lowest sorting order first, so later ones cover earlier ones. std::sort does not keep equal
    // elements in order, so the serial number settles ties.
    std::sort(renderers.begin(), renderers.end(), [](const eng::Renderer* a, const eng::Renderer* c) {
        return a->sortingOrder != c->sortingOrder ? a->sortingOrder < c->sortingOrder : a->Serial() < c->Serial();
    });
    drawn.clear();
    for (eng::Renderer* r : renderers) drawn.emplace_back(r);
    // The raw pointers are used within this frame only; later frames go through the Refs in drawn.
    renderers.clear();
    target = std::make_unique<eng::RenderTexture>(pw, ph, eng::RenderTextureFormat::Default, true);
    if (!target->Create()) {
        eng::Log::Warning("Pictures: no off-screen target of " + std::to_string(pw) + "x" + std::to_string(ph));
        return false;
    }
    picture.width = pw;
    picture.height = ph;
    picture.rgba.assign(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4u, 0);
    return true;
}

// One horizontal band: its own slice of the world onto its rows of the target.
bool PictureCapture::DrawBand(int band) {
    // In a picture 400 rows high, band 1 covers rows 100 to 199 and the second quarter of the
    // world rectangle, counted from its lowest y.
    const int pw = picture.width, bandHeight = picture.height / kBands, y0 = band * bandHeight;
    const float worldHeight = worldRect.w - worldRect.y;
    const float b0 = worldRect.y + worldHeight * static_cast<float>(y0) / static_cast<float>(picture.height);
    const float b1 =
        worldRect.y + worldHeight * static_cast<float>(y0 + bandHeight) / static_cast<float>(picture.height);
    eng::RenderSystem& rs = GetEngine().GetSystem<eng::RenderSystem>();
    eng::RenderBackend& backend = rs.Backend();
    const eng::Matrix4 viewProjection = eng::Matrix4::Ortho(worldRect.x, worldRect.z, b0, b1, -100.0f, 100.0f);
    backend.BeginPass(viewProjection, target.get(), true, paper,
                      {0.0f, static_cast<float>(y0), static_cast<float>(pw), static_cast<float>(bandHeight)});
    for (const auto& ref : drawn) {
        eng::Renderer* r = ref.Get();
        // Asked again for each band, as a renderer may have been destroyed or switched off since
        // Prepare.
        if (!r || !r->IsActiveAndEnabled()) continue;
        const eng::Mesh* mesh = r->DrawMesh();
        const eng::Material* material = r->GetSharedMaterial().get();
        if (!mesh || !material || mesh->IndexCount() == 0) continue;
        eng::DrawItem item;
        item.mesh = mesh;
        item.material = material;
        item.overrides = r->PropertyBlock().IsEmpty() ? nullptr : &r->PropertyBlock();
        item.mainTexture = r->MainTexture();
        item.model = r->DrawMatrix();
        item.sortingOrder = r->sortingOrder;
        backend.Draw(item);
    }
    backend.EndPass();
    // Read back before the next band is drawn, so picture.rgba, not the target, gathers the
    // finished bands.
    const bool read = backend.ReadPixels(target.get(), 0, y0, pw, bandHeight, bandPixels);
    // The screen's own immediate target again (painting bakes through it).
    rs.SetRenderTarget(rs.RenderTarget());
    // The size is checked as well, because the copy below reads a full band from the buffer.
    if (!read || bandPixels.size() < static_cast<size_t>(pw) * static_cast<size_t>(bandHeight) * 4u) {
        eng::Log::Info("Pictures: this renderer cannot read pixels back; no picture kept");
        return false;
    }
    // Four bytes a pixel: at a width of 512, a band starting at row 128 goes in at byte 262144.
    std::copy(bandPixels.begin(), bandPixels.begin() + static_cast<std::ptrdiff_t>(pw) * bandHeight * 4,
              picture.rgba.begin() + static_cast<std::ptrdiff_t>(pw) * y0 * 4);
    return true;
}

void PictureCapture::Finish() {
    if (target) target->Release();
    target.reset();
    stage = Stage::Idle;
    // The longer side sets the shrink factor, so upright and wide pictures get thumbnails with the
    // same long side.
    const int longSide = std::max(picture.width, picture.height);
    // Has to be made before the picture is moved into the store.
    PictureStore::Pixels thumbnail = PictureStore::Shrink(picture, longSide / PictureStore::kThumbnailSize);
    if (PictureStore* store = PictureStore::Current()) store->Add(level, std::move(picture), std::move(thumbnail));
    picture = {};
    drawn.clear();
    ++captured;
}
