#include "area/ColorArea.h"
#include "area/Segment.h"
#include "area/Triangulate.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Random.h"
#include "engine/physics/LineUtility.h"
#include "engine/render/Graphics.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTargetScope.h"
#include "engine/render/Shader.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include <algorithm>
#include <cmath>

using eng::Color;
using eng::Mesh;
using eng::Vec2;
using eng::Vec3;

namespace {

constexpr float kPiecesPerUnit = 0.5f;
constexpr float kCoverageRadius = 7.0f;
constexpr float kGrowthPerSecond = 1.5f;
constexpr float kBaseHalfWidth = 4.5f;
constexpr float kGrowthHalfWidth = 1.8f;
constexpr float kScreenHeightPerTexel = 192.0f;
constexpr int kMinTextureSide = 64;
constexpr int kMaxTextureSide = 512;
constexpr float kBoundTolerance = 1.0f;
constexpr float kPatternTilesPerUnit = 0.2f;
constexpr float kPatternPulseSeconds = 1.0f;
constexpr size_t kSegmentReserve = 256;
// A stroke across the whole level frame is under 100 pieces.
constexpr int kMaxPiecesPerStroke = 512;

// Power-of-two side for a length in texels: the upper clamp first, then the
// lower, so every side is 64, 128, 256 or 512. Done on the float so that an
// infinite or huge length cannot overflow the integer.
int TextureSide(float texels) {
    const float k = std::trunc(texels);
    if (!(k <= static_cast<float>(kMaxTextureSide))) return kMaxTextureSide;
    if (k <= static_cast<float>(kMinTextureSide)) return kMinTextureSide;
    int side = 1;
    while (static_cast<float>(side) < k) side <<= 1;
    return side;
}

eng::MeshFilter* FilterOf(const eng::Ref<eng::MeshRenderer>& renderer, const char* what, const std::string& area) {
    eng::MeshRenderer* r = renderer.Get();
    eng::MeshFilter* f = r ? r->gameObject().GetComponent<eng::MeshFilter>() : nullptr;
    if (!f) eng::Log::Warning(std::string("ColorArea: no ") + what + " mesh holder on " + area);
    return f;
}

} // namespace

ColorArea::ColorArea()
    : shaderId_CenterSize(eng::Shader::PropertyToID("_CenterSize")),
      shaderId_MainTex(eng::Shader::PropertyToID("_MainTex")),
      shaderId_MainTex_ST(eng::Shader::PropertyToID("_MainTex_ST")),
      shaderId_Color(eng::Shader::PropertyToID("_Color")), shaderId_Alpha(eng::Shader::PropertyToID("_Alpha")) {}

ColorArea::~ColorArea() { ReleaseAll(); }

// ---------------------------------------------------------------- set-up

void ColorArea::Initialize(std::span<const Vec2> points, bool useBound) {
    const std::vector<Vec2> one(points.begin(), points.end());
    InitializeMesh(std::span<const std::vector<Vec2>>(&one, 1), useBound);
}

void ColorArea::Initialize(std::span<const std::vector<Vec2>> psList, bool useBound) {
    InitializeMesh(psList, useBound);
}

void ColorArea::InitializeMesh(std::span<const std::vector<Vec2>> psList, bool useBound) {
    tempDrawSegments.clear();
    snapDrawSegments.clear();
    tempDrawSegments.reserve(kSegmentReserve);
    snapDrawSegments.reserve(kSegmentReserve);

    mesh = std::make_shared<Mesh>();
    mesh->MarkDynamic();
    if (eng::MeshFilter* f = FilterOf(meshRenderer, "area", gameObject().name)) f->mesh = mesh;

    Vec2 lo{3.4028235e38f, 3.4028235e38f};
    Vec2 hi{-3.4028235e38f, -3.4028235e38f};
    size_t total = 0;
    for (const auto& polygon : psList) {
        total += polygon.size();
        for (Vec2 p : polygon) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    if (total == 0) {
        // Nothing to bound: keep the infinities of the empty scan out of the materials.
        lo = hi = Vec2{};
    }
    center = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f};
    size = {hi.x - lo.x, hi.y - lo.y};

    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    vertices.reserve(total);
    uvs.reserve(total);
    ringPoints.clear();
    ringPoints.reserve(total);
    ringSizes.clear();
    for (const auto& polygon : psList) {
        for (Vec2 p : polygon) {
            vertices.push_back(Vec3{p.x, p.y, 0.0f});
            uvs.push_back({(p.x - lo.x) / size.x, (p.y - lo.y) / size.y});
        }
        ringPoints.insert(ringPoints.end(), polygon.begin(), polygon.end());
        ringSizes.push_back(polygon.size());
    }
    mesh->SetVertices(vertices);
    mesh->SetUVs(uvs);
    mesh->RecalculateBounds();
    trianglesPending = true;
    // Hidden areas wait for their triangles (see PrepareTriangles); one set up
    // in sight gets them now.
    if (gameObject().ActiveInHierarchy()) PrepareTriangles();

    if (eng::MeshFilter* f = FilterOf(patternRenderer, "pattern", gameObject().name)) f->mesh = mesh;

    tempDrawMesh = std::make_shared<Mesh>();
    tempDrawMesh->MarkDynamic();
    if (eng::MeshFilter* f = FilterOf(tempDrawMeshRenderer, "temporary stroke", gameObject().name))
        f->mesh = tempDrawMesh;
    snapDrawMesh = std::make_shared<Mesh>();
    snapDrawMesh->MarkDynamic();

    cachedAreaPoints.clear();
    runtimeAreaPoints.clear();

    ReleaseRenderTexture(); // a second Initialize must not keep the first texture out of the pool
    CreateRenderTexture(size);
    // The shared material: the last area set up wins until SetPatternEnabled(false)
    // gives every area its own binding.
    if (eng::MeshRenderer* r = meshRenderer.Get())
        if (const auto& m = r->GetSharedMaterial()) m->SetTexture(shaderId_MainTex, PaintTexture());

    ResetState();
    if (useBound) BuildBound(psList);
}

bool ColorArea::PrepareTriangles() {
    if (!trianglesPending || !mesh) return false;
    trianglesPending = false;
    // Each polygon on its own; later polygons' indices point past the earlier ones' vertices.
    std::vector<uint32_t> indices;
    std::vector<int32_t> part;
    size_t offset = 0;
    for (const size_t n : ringSizes) {
        part.clear();
        Triangulate::Execute(std::span<const Vec2>(ringPoints).subspan(offset, n), part);
        for (int32_t i : part) indices.push_back(static_cast<uint32_t>(i) + static_cast<uint32_t>(offset));
        offset += n;
    }
    mesh->SetTriangles(indices, false);
    ringPoints = {};
    ringSizes = {};
    return true;
}

void ColorArea::OnEnable() { PrepareTriangles(); }

void ColorArea::CreateRenderTexture(Vec2 areaSize) {
    const float screenHeight = static_cast<float>(GetEngine().GetSystem<eng::RenderSystem>().ScreenHeight());
    const float texelsPerUnit = screenHeight / kScreenHeightPerTexel;
    const int width = TextureSide(areaSize.x * texelsPerUnit);
    const int height = TextureSide(areaSize.y * texelsPerUnit);
    renderTexture = eng::RenderTexture::GetTemporary(width, height, eng::RenderTextureFormat::Default);
    backTexture = eng::RenderTexture::GetTemporary(width, height, eng::RenderTextureFormat::Default);
    for (const eng::RenderTextureHandle* h : {&renderTexture, &backTexture})
        if (eng::RenderTexture* t = h->Get(); t && !t->Create())
            eng::Log::Warning("ColorArea: paint texture storage could not be created for " + gameObject().name);
    shownHolds = backHolds = {};
    shownDrawnAtFrame = ~0ull;
    released = false;
}

// Taken from the pool means given back, created or not. Materials that still
// hold the handle sample nothing from then on, whoever borrows the slot next.
void ColorArea::ReleaseRenderTexture() {
    eng::RenderTexture::ReleaseTemporary(renderTexture);
    eng::RenderTexture::ReleaseTemporary(backTexture);
    renderTexture = {};
    backTexture = {};
}

void ColorArea::BuildBound(std::span<const std::vector<Vec2>> psList) {
    eng::PolygonCollider2D* collider = gameObject().AddComponent<eng::PolygonCollider2D>();
    polygonCollider.Reset(collider);
    if (!collider) return;
    collider->SetPathCount(static_cast<int>(psList.size()));
    std::vector<Vec2> simplified;
    for (size_t i = 0; i < psList.size(); ++i) {
        eng::LineUtility::SimplifyClosed(psList[i], kBoundTolerance, simplified);
        collider->SetPath(static_cast<int>(i), simplified);
    }
}

void ColorArea::SetAreaPoints(std::span<const Vec2> points) {
    cachedAreaPoints.assign(points.begin(), points.end());
    runtimeAreaPoints.assign(cachedAreaPoints.begin(), cachedAreaPoints.end());
}

void ColorArea::SetLayerOrder(int order) {
    if (eng::MeshRenderer* r = meshRenderer.Get()) r->sortingOrder = order;
    if (eng::MeshRenderer* r = patternRenderer.Get()) r->sortingOrder = order + 1;
    if (eng::MeshRenderer* r = tempDrawMeshRenderer.Get()) r->sortingOrder = order + 2;
}

void ColorArea::SetAsColorDrawMask(bool flag) {
    if (eng::MeshRenderer* r = meshRenderer.Get())
        r->SetSharedMaterial(flag ? colorStencilMaskMaterial : colorMaterial);
}

void ColorArea::SetPatternEnabled(bool flag) {
    eng::MeshRenderer* pattern = patternRenderer.Get();
    const std::shared_ptr<eng::Material> material = pattern ? pattern->GetSharedMaterial() : nullptr;
    if (pattern) pattern->gameObject().SetActive(flag);

    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    if (material) tweens.KillAll(material.get());
    patternTween.Kill(false);

    if (flag) {
        if (material) {
            material->SetFloat(shaderId_Alpha, 0.0f);
            material->SetVector(shaderId_MainTex_ST,
                                {size.x * kPatternTilesPerUnit, size.y * kPatternTilesPerUnit, 0.0f, 0.0f});
            const int alphaId = shaderId_Alpha;
            // Linked to the area so a pulse never outlives it on a shared material.
            patternTween = tweens
                               .To([material, alphaId] { return material->GetFloat(alphaId); },
                                   [material, alphaId](float v) { material->SetFloat(alphaId, v); }, 1.0f,
                                   kPatternPulseSeconds, material.get())
                               .SetLoops(-1, eng::LoopType::Yoyo)
                               .SetLink(this);
        }
    } else if (eng::MeshRenderer* r = meshRenderer.Get()) {
        // The block kept for trading paint textures, which then has room.
        r->GetPropertyBlock(scratchBlock);
        scratchBlock.SetTexture(shaderId_MainTex, PaintTexture());
        r->SetPropertyBlock(scratchBlock);
    }
}

Vec2 ColorArea::GetRandomAreaPoint() const {
    if (cachedAreaPoints.empty()) return center;
    const int count = static_cast<int>(cachedAreaPoints.size());
    return cachedAreaPoints[static_cast<size_t>(eng::Random::RangeI(0, count - 1))];
}

// ---------------------------------------------------------------- painting

void ColorArea::Draw(Vec2 p1, Vec2 p2) {
    if (isFilled) return;
    const Vec2 delta = p2 - p1;
    const float length = delta.Magnitude();
    // A stroke from or to nowhere (NaN, infinity, or so far apart that the
    // length overflows) paints nothing and leaves drawLength as it was.
    if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) || !std::isfinite(p2.y) ||
        !std::isfinite(length))
        return;
    if (tempDrawMesh && tempDrawMesh->Indices().capacity() < 18 * kSegmentReserve) ReserveStrokeBuffers();
    const Vec2 direction = length > 0.00001f ? delta / length : Vec2{};
    const Vec2 normal{-direction.y, direction.x};
    // Longer strokes than any picture's get longer pieces rather than more.
    const int count =
        static_cast<int>(std::min(std::floor(length * kPiecesPerUnit), static_cast<float>(kMaxPiecesPerStroke - 1))) +
        1;
    const float step = length / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        DrawSegment piece;
        piece.p1 = p1 + direction * (step * static_cast<float>(i));
        piece.p2 = p1 + direction * (step * static_cast<float>(i + 1));
        piece.direction = direction;
        piece.normal = normal;
        piece.t = 0.0f;
        tempDrawSegments.push_back(piece);
    }
    if (!isCompleted) CheckAreaPoints(p1, p2, kCoverageRadius);
    drawLength += length;
}

void ColorArea::CheckAreaPoints(Vec2 start, Vec2 end, float radius) {
    const Segment segment(start, end);
    size_t count = runtimeAreaPoints.size();
    for (size_t i = 0; i < count;) {
        if (segment.GetDistance(runtimeAreaPoints[i]) < radius) {
            runtimeAreaPoints[i] = runtimeAreaPoints[count - 1];
            runtimeAreaPoints.pop_back();
            --count;
        } else {
            ++i;
        }
    }
    if (runtimeAreaPoints.empty()) isCompleted = true;
}

void ColorArea::LateUpdate() {
    // A lost context took the paint: the shown texture is painted again now
    // (into the other, which then shows), the other at its next use.
    if (const eng::RenderTexture* t = backTexture.Get(); t && t->ContentsLost()) backHolds = {};
    if (const eng::RenderTexture* t = renderTexture.Get(); t && t->ContentsLost()) {
        shownHolds = {};
        UpdatePaint();
    }
    if (isFilled || !tempDrawMesh) return;
    const float grow = GetEngine().time.deltaTime * kGrowthPerSecond;
    for (size_t i = 0; i < tempDrawSegments.size();) {
        DrawSegment& piece = tempDrawSegments[i];
        if (piece.t < 1.0f) {
            piece.t = std::min(piece.t + grow, 1.0f);
            ++i;
        } else {
            // Full width for one frame, then baked.
            snapDrawSegments.push_back(piece);
            tempDrawSegments[i] = tempDrawSegments.back();
            tempDrawSegments.pop_back();
        }
    }
    BuildTempDrawMesh();

    if (snapDrawSegments.empty()) return;
    KeepBaked();
    UpdatePaint();
    snapDrawSegments.clear();
}

void ColorArea::KeepBaked() {
    const Color color = drawMaterial ? drawMaterial->GetColor(shaderId_Color) : Color::White();
    if (bakedRuns.empty() || !(bakedRuns.back().color == color)) bakedRuns.push_back({color, bakedPieces.size()});
    bakedPieces.insert(bakedPieces.end(), snapDrawSegments.begin(), snapDrawSegments.end());
}

// Brings a paint texture to the paint as it is now (the last clear, then
// every piece since in order) and shows it. Drawn into since the last frame
// was rendered, the shown texture has been sampled by no frame since and
// takes the paint itself; otherwise the other one does, which then shows.
// Either way it ends holding what one texture painted all along would hold.
void ColorArea::UpdatePaint() {
    if (!renderTexture) return;
    const uint64_t frame = GetEngine().GetSystem<eng::RenderSystem>().FramesRendered();
    const bool intoShown = !backTexture || shownDrawnAtFrame == frame;
    eng::RenderTexture* target = intoShown ? renderTexture.Get() : backTexture.Get();
    PaintHeld& holds = intoShown ? shownHolds : backHolds;
    const size_t total = BakedPieceCount();
    if (holds.clear == paintClears && holds.pieces == total && intoShown) return;
    {
        const eng::RenderTargetScope into(target);
        if (holds.clear != paintClears) {
            eng::Graphics::ClearColor(clearedTo);
            target->MarkContentsRestored(); // the whole texture is known again
            holds = {paintClears, 0};
        }
        // What the shown one has that this one lacks, then what is new.
        const size_t shown =
            !intoShown && shownHolds.clear == paintClears ? std::max(shownHolds.pieces, holds.pieces) : holds.pieces;
        if (shown > holds.pieces) BakeRange(holds.pieces, shown);
        if (total > shown) BakeRange(shown, total);
        holds.pieces = total;
    }
    if (!intoShown) ShowBack();
    shownDrawnAtFrame = frame;
}

// Bakes pieces [from, to) of bakedPieces into the current target, each in the colour it had.
void ColorArea::BakeRange(size_t from, size_t to) {
    if (!drawMaterial || !snapDrawMesh) return;
    drawMaterial->SetVector(shaderId_CenterSize, {center.x, center.y, size.x, size.y});
    const Color current = drawMaterial->GetColor(shaderId_Color);
    for (size_t i = 0; i < bakedRuns.size(); ++i) {
        const size_t end = i + 1 < bakedRuns.size() ? bakedRuns[i + 1].start : bakedPieces.size();
        const size_t a = std::max(from, bakedRuns[i].start), b = std::min(to, end);
        if (a >= b) continue;
        BuildDrawMesh(std::span<const DrawSegment>(bakedPieces).subspan(a, b - a), *snapDrawMesh);
        drawMaterial->SetColor(shaderId_Color, bakedRuns[i].color);
        eng::Graphics::SetPass(*drawMaterial, 0);
        eng::Graphics::DrawMeshNow(*snapDrawMesh, eng::Matrix4::Identity());
    }
    drawMaterial->SetColor(shaderId_Color, current);
}

// The back texture shows from now on, wherever the shown one was bound.
void ColorArea::ShowBack() {
    const eng::RenderTextureHandle previous = renderTexture;
    std::swap(renderTexture, backTexture);
    std::swap(shownHolds, backHolds);
    auto rebind = [&](eng::Material* m) {
        if (m && m->GetTextureHandle(shaderId_MainTex) == previous) m->SetTexture(shaderId_MainTex, renderTexture);
    };
    rebind(colorMaterial.get());
    if (eng::MeshRenderer* r = meshRenderer.Get()) {
        rebind(r->GetSharedMaterial().get());
        if (r->PropertyBlock().GetTextureHandle(shaderId_MainTex) == previous) {
            // Copied into the block kept for this (given room when the block was set), so
            // trading places allocates nothing.
            r->GetPropertyBlock(scratchBlock);
            scratchBlock.SetTexture(shaderId_MainTex, renderTexture);
            r->SetPropertyBlock(scratchBlock);
        }
    }
}

// On the first stroke, room for the pieces an area keeps live, so the meshes
// rebuilt every frame do not grow (and allocate) mid-stroke.
void ColorArea::ReserveStrokeBuffers() {
    scratchPositions.reserve(8 * kSegmentReserve);
    scratchUVs.reserve(8 * kSegmentReserve);
    scratchIndices.reserve(18 * kSegmentReserve);
    bakedPieces.reserve(8 * kSegmentReserve);
    bakedRuns.reserve(16); // colour changes
    if (tempDrawMesh) tempDrawMesh->Reserve(8 * kSegmentReserve, 18 * kSegmentReserve);
    if (snapDrawMesh) snapDrawMesh->Reserve(8 * kSegmentReserve, 18 * kSegmentReserve);
}

void ColorArea::BuildTempDrawMesh() { BuildDrawMesh(tempDrawSegments, *tempDrawMesh); }

void ColorArea::BuildDrawMesh(std::span<const DrawSegment> segments, Mesh& target) {
    // Every array is set below, none cleared first: what the last build left
    // is overwritten in place, a plain copy rather than one vertex at a time.
    target.SetColors({});
    const size_t n = segments.size();
    // The scratch arrays only grow: texture coordinates and indices are the
    // same for the k-th piece of every build, so only pieces never built
    // before get theirs.
    const size_t built = scratchUVs.size() / 8;
    if (n > built) {
        scratchPositions.resize(8 * n);
        scratchUVs.resize(8 * n);
        scratchIndices.resize(18 * n);
        static constexpr uint32_t kStrip[18] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
        for (size_t k = built; k < n; ++k) {
            const size_t b = 8 * k;
            scratchUVs[b + 0] = {0.0f, 0.0f};
            scratchUVs[b + 1] = {0.0f, 1.0f};
            scratchUVs[b + 2] = {0.499f, 0.0f};
            scratchUVs[b + 3] = {0.499f, 1.0f};
            scratchUVs[b + 4] = {0.501f, 0.0f};
            scratchUVs[b + 5] = {0.501f, 1.0f};
            scratchUVs[b + 6] = {1.0f, 0.0f};
            scratchUVs[b + 7] = {1.0f, 1.0f};
            const uint32_t base = static_cast<uint32_t>(b);
            for (size_t j = 0; j < 18; ++j) scratchIndices[18 * k + j] = base + kStrip[j];
        }
    }
    // Bounds as RecalculateBounds finds them (first vertex, then every vertex in order).
    Vec2 lo{}, hi{};
    auto put = [&](size_t i, Vec2 p) {
        scratchPositions[i] = Vec3{p, 0.0f};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    };
    for (size_t k = 0; k < n; ++k) {
        const DrawSegment& s = segments[k];
        const size_t b = 8 * k;
        const float w = kBaseHalfWidth + kGrowthHalfWidth * s.t;
        const Vec2 D = s.direction * w;
        const Vec2 N = s.normal * w;
        // A square cap behind p1, the body, a square cap beyond p2.
        const Vec2 first = s.p1 - D - N;
        if (k == 0) lo = hi = first;
        put(b + 0, first);
        put(b + 1, s.p1 - D + N);
        put(b + 2, s.p1 - N);
        put(b + 3, s.p1 + N);
        put(b + 4, s.p2 - N);
        put(b + 5, s.p2 + N);
        put(b + 6, s.p2 + D - N);
        put(b + 7, s.p2 + D + N);
    }
    target.SetVertices(std::span<const Vec3>(scratchPositions).first(8 * n));
    target.SetUVs(std::span<const Vec2>(scratchUVs).first(8 * n));
    target.SetTriangles(std::span<const uint32_t>(scratchIndices).first(18 * n), false);
    target.SetBounds(Vec3{lo, 0.0f}, Vec3{hi, 0.0f});
}

// The paint starts again from `color`, without pieces.
void ColorArea::ClearPaintTexture(Color color) {
    ++paintClears;
    clearedTo = color;
    bakedPieces.clear();
    bakedRuns.clear();
    UpdatePaint();
}

void ColorArea::Fill() {
    filledColor = drawMaterial ? drawMaterial->GetColor(shaderId_Color) : Color::White();
    ClearPaintTexture(filledColor);
    isFilled = true;
    bakedRuns.clear();
    tempDrawSegments.clear();
    if (tempDrawMesh) tempDrawMesh->Clear();
    if (snapDrawMesh) snapDrawMesh->Clear();
    snapDrawSegments.clear();
}

void ColorArea::ResetState() {
    isCompleted = false;
    isFilled = false;
    drawLength = 0.0f;
    tempDrawSegments.clear();
    snapDrawSegments.clear();
    bakedRuns.clear();
    if (tempDrawMesh) tempDrawMesh->Clear();
    if (snapDrawMesh) snapDrawMesh->Clear();
    ClearPaintTexture(Color::White());
}

// ---------------------------------------------------------------- release

void ColorArea::OnDestroy() { ReleaseAll(); }

void ColorArea::ReleaseAll() {
    if (released) return;
    released = true;
    patternTween.Kill(false);
    std::vector<DrawSegment>().swap(tempDrawSegments);
    std::vector<DrawSegment>().swap(snapDrawSegments);
    std::vector<DrawSegment>().swap(bakedPieces);
    std::vector<BakedRun>().swap(bakedRuns);
    std::vector<Vec2>().swap(cachedAreaPoints);
    std::vector<Vec2>().swap(runtimeAreaPoints);
    if (mesh) mesh->Clear();
    if (tempDrawMesh) tempDrawMesh->Clear();
    if (snapDrawMesh) snapDrawMesh->Clear();
    ReleaseRenderTexture();
}
