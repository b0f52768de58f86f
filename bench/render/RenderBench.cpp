// Frame cost of drawing a level-sized scene at 720x1280 through GLES3 on
// whatever GL the machine has (llvmpipe here), and the CPU cost of submitting
// the draws alone.
#include "area/AreaShaders.h"
#include "outline/OutlineShaders.h"
#include "bench/support/AllocScope.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "platform/desktop/SdlWindow.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

using namespace eng;

namespace {

// Measures the cost of drawing one fixed scene on an offscreen GL context. LevelScene builds the
// window, engine, backend and objects once, and both benchmarks borrow it through Scene(). The
// first runs whole engine frames, in which LiveFrame changes the meshes, materials and paint
// texture; the second repeats the render stage alone on the scene as it was left. Both wait for
// the GPU in each iteration so that work does not spill into the next one. If the window or GL
// setup fails, ok stays false and both benchmarks are skipped.
constexpr int kWidth = 720;
constexpr int kHeight = 1280;

// Builds a triangle fan: vertex 0 is the centre and n boundary points follow, so n = 96 gives 97
// vertices and 288 indices. When ringOut is given, the boundary points are appended to it without
// the centre and without repeating the first point.
std::shared_ptr<Mesh> Ring(Vec2 c, float r, int n, std::vector<Vec2>* ringOut) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vec3> v{Vec3{c, 0}};
    std::vector<Vec2> uv{{0.5f, 0.5f}};
    std::vector<uint32_t> idx;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        // The cosine adds five bulges, so the radius swings between 0.8r and 1.2r. With r = 11
        // that is 8.8 to 13.2. The UVs below ignore this and follow a plain circle.
        const float rr = r * (1.0f + 0.2f * std::cos(5.0f * a));
        const Vec2 p{c.x + rr * std::cos(a), c.y + rr * std::sin(a)};
        if (ringOut) ringOut->push_back(p);
        v.push_back(Vec3{p, 0});
        uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        // The modulo closes the fan: for n = 96 the last triangle is {0, 96, 1}, joining the final
        // boundary point to the first.
        idx.insert(idx.end(), {0u, static_cast<uint32_t>(1 + i), static_cast<uint32_t>(1 + (i + 1) % n)});
    }
    m->SetVertices(v);
    m->SetUVs(uv);
    m->SetTriangles(idx);
    return m;
}

// Returns the renderer so a caller can go on to set a property block, as the colour areas do.
MeshRenderer* AddMesh(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, int order) {
    GameObject* go = GameObject::Create("mesh");
    go->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    r->sortingOrder = order;
    return r;
}

// What changes every frame while a player paints: the stroke reveal grows,
// the growing-strokes mesh is rebuilt (capacity kept, so no allocation) and
// grown pieces are baked into the current area's paint texture.
class LiveFrame : public Component {
public:
    // Borrowed pointers to the stroke materials, filled while the scene is built.
    std::vector<Material*> reveals;
    std::shared_ptr<Mesh> growing;
    // Borrowed as well; LevelScene keeps the handle. While it is null, LateUpdate does nothing.
    RenderTexture* paint = nullptr;
    std::shared_ptr<Material> bake;
    Mesh baked;
    std::vector<Vec3> verts;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    float t = 0.0f;

    void Update() override {
        t += GetEngine().time.deltaTime;
        // Climbs from 0 towards 1 in five seconds and starts again: t = 6 gives 1.2, which wraps
        // to 0.2.
        const float reveal = std::fmod(t * 0.2f, 1.0f);
        for (Material* m : reveals) m->SetFloat(revealId, reveal);
        // 40 pieces of 8 vertices wandering over the current area.
        verts.clear();
        uvs.clear();
        indices.clear();
        for (int k = 0; k < 40; ++k) {
            const float a = t + 0.15f * static_cast<float>(k);
            const Vec2 p{20.0f * std::cos(a), 10.0f + 20.0f * std::sin(1.3f * a)};
            // Pieces grow wider with k, from 4.5 for the first to 6.06 for the last. A piece spans
            // 4w by 2w, so the first measures 18 by 9.
            const float w = 4.5f + 0.04f * static_cast<float>(k);
            // Taken before this piece's vertices are added, so it is the index of its first
            // vertex: 0, 8, 16 and so on.
            const uint32_t b = static_cast<uint32_t>(verts.size());
            const Vec2 off[8] = {{-2 * w, -w}, {-2 * w, w}, {-w, -w},    {-w, w},
                                 {w, -w},      {w, w},      {2 * w, -w}, {2 * w, w}};
            // The eight vertices form three quads in a row. The outer two carry the left and right
            // halves of the texture, and the middle one stretches the thin strip from 0.499 to
            // 0.501, so the ends keep their shape.
            const Vec2 tex[8] = {{0, 0}, {0, 1}, {0.499f, 0}, {0.499f, 1}, {0.501f, 0}, {0.501f, 1}, {1, 0}, {1, 1}};
            for (int i = 0; i < 8; ++i) {
                verts.push_back(Vec3{p + off[i], 0});
                uvs.push_back(tex[i]);
            }
            // Six triangles over the three quads, which share the vertex pairs between them.
            // Adding b shifts them to this piece; 40 pieces come to 320 vertices and 720 indices.
            const uint32_t tri[18] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
            for (uint32_t i : tri) indices.push_back(b + i);
        }
        // growing has to be assigned before the first engine frame, since it is used here without
        // a check.
        growing->SetVertices(verts);
        growing->SetUVs(uvs);
        growing->SetTriangles(indices);
    }

    void LateUpdate() override {
        if (!paint || verts.size() < 16) return;
        // Two pieces a frame reach full size and go into the texture.
        baked.SetVertices(std::span<const Vec3>(verts.data(), 16));
        baked.SetUVs(std::span<const Vec2>(uvs.data(), 16));
        baked.SetTriangles(std::span<const uint32_t>(indices.data(), 36));
        // DrawMeshNow receives nothing but the mesh, so the material pass has to be chosen
        // beforehand.
        Graphics::SetPass(*bake, 0);
        // The target is remembered and put back, so later drawing in the frame does not land in
        // the paint texture.
        RenderTexture* previous = Graphics::GetRenderTarget();
        Graphics::SetRenderTarget(paint);
        Graphics::DrawMeshNow(baked);
        Graphics::SetRenderTarget(previous);
    }

private:
    // Looked up once per component, so Update does not search by name for each material.
    const int revealId = Shader::PropertyToID("_DrawUVDistance");
};

// A level's worth of drawing: 6 outlines of 4 strokes (line, guide dots, two
// end dots each), 12 colour areas with their decoration lines, a pattern
// overlay and the growing strokes on the current area, masked.
struct LevelScene {
    // Declared before engine so that it is destroyed after it: the GL objects owned by the engine
    // need the window's context while they are released.
    SdlWindow window;
    std::unique_ptr<Engine> engine;
    // Borrowed; the render system takes ownership in SetBackend. The pointer is kept for reading
    // frame statistics.
    GlRenderBackend* backend = nullptr;
    std::vector<RenderTextureHandle> paints;
    int drawables = 0;
    // Set as the last step of the constructor, so an early return leaves it false.
    bool ok = false;

    LevelScene() {
        Log::SetQuiet(true);
        // The final 0 keeps a driver already chosen in the environment. It has to be set before
        // the window opens, because SDL reads it when video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings ws;
        ws.width = kWidth;
        ws.height = kHeight;
        ws.visible = false;
        ws.vsync = false;
        std::string error;
        // Leaves engine null, which the destructor allows for.
        if (!window.Open(ws, &error)) return;
        engine = std::make_unique<Engine>();
        AreaShaders::Register();
        OutlineShaders::Register();
        auto gl = std::make_unique<GlRenderBackend>();
        // Comes after the window has opened, since GL calls need a current context.
        if (!gl->Initialize(&error)) return;
        gl->WarmUpShaders();
        // Taken before the move below, which leaves gl empty.
        backend = gl.get();
        RenderSystem& rs = engine->GetSystem<RenderSystem>();
        rs.SetBackend(std::move(gl));
        rs.SetScreenSize(kWidth, kHeight);

        GameObject* cam = GameObject::Create("camera");
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 100.0f;
        auto* live = cam->AddComponent<LiveFrame>();

        auto ink = std::make_shared<Material>("AreaPaint");
        auto mask = std::make_shared<Material>("AreaMask");
        auto decor = std::make_shared<Material>("OutlineDecor");
        decor->SetColor("_Color", Color{0.16f, 0.16f, 0.18f, 1});
        for (int i = 0; i < 12; ++i) {
            // Four columns at x = -36, -12, 12 and 36, and three rows at y = -60, -20 and 20. Area
            // 5 is column 1 of row 1, so it sits at (-12, -20).
            const Vec2 c{-36.0f + 24.0f * static_cast<float>(i % 4), -60.0f + 40.0f * static_cast<float>(i / 4)};
            std::vector<Vec2> ring;
            auto mesh = Ring(c, 11.0f, 96, &ring);
            const RenderTextureHandle lent = rs.GetTemporary(128, 128, RenderTextureFormat::Default);
            RenderTexture* paint = lent.Get();
            paint->Create();
            // Holding on to the handle lets the destructor return the texture to the render
            // system.
            paints.push_back(lent);
            // Steps of three leave two free slots above an area. Area 5 draws at -85, its pattern
            // at -84 and the growing strokes at -83, all before area 6 at -82.
            MeshRenderer* area = AddMesh(mesh, i == 5 ? mask : ink, -100 + 3 * i);
            // The paint texture goes into a property block because eleven areas share the ink
            // material; setting it on the material would give them all the same picture.
            MaterialPropertyBlock block;
            block.SetTexture(Shader::PropertyToID("_MainTex"), lent);
            area->SetPropertyBlock(block);
            GameObject* go = GameObject::Create("decor");
            auto* line = go->AddComponent<LineRenderer>();
            std::vector<Vec3> loop;
            for (Vec2 p : ring) loop.push_back(Vec3{p, 0});
            line->SetPositions(loop);
            // The ring does not repeat its first point, so the loop flag closes the outline.
            line->SetLoop(true);
            line->SetWidth(1.2f, 1.2f);
            line->sortingOrder = 5;
            line->SetSharedMaterial(decor);
            drawables += 2;
            if (i == 5) {
                auto pattern = std::make_shared<Material>("Pattern");
                pattern->SetTexture("_MainTex", ProceduralTextures::PatternTile(32));
                pattern->SetVector("_MainTex_ST", Vec4{4, 4, 0, 0});
                pattern->SetFloat("_Alpha", 0.6f);
                AddMesh(mesh, pattern, -100 + 3 * i + 1);
                auto grow = std::make_shared<Material>("PaintStrokeMasked");
                grow->SetColor("_Color", Color{0.93f, 0.42f, 0.55f, 1});
                live->growing = std::make_shared<Mesh>();
                // Both meshes are refilled each frame, growing in Update and baked in LateUpdate.
                live->growing->MarkDynamic();
                live->baked.MarkDynamic();
                live->paint = paint;
                live->bake = std::make_shared<Material>("PaintStroke");
                live->bake->SetColor("_Color", Color{0.93f, 0.42f, 0.55f, 1});
                // 26.4 is twice 13.2, the largest radius of the ring, so the square around the
                // centre covers the whole area.
                live->bake->SetVector("_CenterSize", Vec4{c.x, c.y, 26.4f, 26.4f});
                AddMesh(live->growing, grow, -100 + 3 * i + 2);
                drawables += 2;
            }
        }

        auto dotMaterial = std::make_shared<Material>("Dot");
        auto guide = std::make_shared<Material>("Dot");
        guide->SetColor("_Color", Color{0.72f, 0.72f, 0.75f, 1});
        auto dotSprite = Sprite::FromTexture(ProceduralTextures::RoundDot(32), 32.0f / 2.4f);
        for (int o = 0; o < 6; ++o)
            for (int s = 0; s < 4; ++s) {
                std::vector<Vec3> points;
                std::vector<Vec3> dotVerts;
                std::vector<Vec2> dotUvs;
                std::vector<uint32_t> dotIdx;
                for (int k = 0; k < 60; ++k) {
                    // Dividing by 59 makes the 60 points run from exactly 0 to exactly 1.
                    const float a = static_cast<float>(k) / 59.0f;
                    const Vec2 p{-45.0f + 15.0f * static_cast<float>(s) + 12.0f * a,
                                 -80.0f + 30.0f * static_cast<float>(o) + 8.0f * std::sin(6.0f * a)};
                    points.push_back(Vec3{p, 0});
                    // Every second point gets a guide dot: 30 quads, so 120 vertices and 180
                    // indices in one mesh per stroke.
                    if (k % 2 == 0) {
                        const uint32_t b = static_cast<uint32_t>(dotVerts.size());
                        const float r = 0.45f;
                        dotVerts.insert(dotVerts.end(), {Vec3{p.x - r, p.y - r, 0}, Vec3{p.x - r, p.y + r, 0},
                                                         Vec3{p.x + r, p.y - r, 0}, Vec3{p.x + r, p.y + r, 0}});
                        dotUvs.insert(dotUvs.end(), {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 0}, Vec2{1, 1}});
                        dotIdx.insert(dotIdx.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
                    }
                }
                GameObject* stroke = GameObject::Create("stroke");
                auto* line = stroke->AddComponent<LineRenderer>();
                line->SetPositions(points);
                line->SetWidth(2, 2);
                line->sortingOrder = 10;
                // Unlike the shared dot and guide materials, a new material is made per stroke, so
                // LiveFrame updates 24 of them each frame.
                line->SetSharedMaterial(std::make_shared<Material>("OutlineReveal"));
                live->reveals.push_back(line->GetMaterial());
                auto dots = std::make_shared<Mesh>();
                dots->SetVertices(dotVerts);
                dots->SetUVs(dotUvs);
                dots->SetTriangles(dotIdx);
                // Sorting order 9 puts the guide dots under the stroke line at 10, and the two
                // sprites at 11 lie on top.
                AddMesh(dots, guide, 9);
                for (int d = 0; d < 2; ++d) {
                    GameObject* dot = GameObject::Create("dot", stroke);
                    dot->transform.SetPosition(points[d == 0 ? 0 : 30]);
                    auto* sr = dot->AddComponent<SpriteRenderer>();
                    sr->SetSprite(dotSprite);
                    sr->SetSharedMaterial(dotMaterial);
                    sr->sortingOrder = 11;
                }
                drawables += 4;
            }
        // Reach the steady state: everything uploaded, programs built.
        for (int i = 0; i < 10; ++i) engine->Frame(1.0f / 60.0f);
        // Waits for the GPU so that work from building the scene is not charged to the first timed
        // iteration.
        gl::GL().Finish();
        ok = true;
    }

    ~LevelScene() {
        // The textures go back while the render system still exists. The engine is then dropped
        // explicitly, before the window member is destroyed.
        if (engine)
            for (const RenderTextureHandle& t : paints) engine->GetSystem<RenderSystem>().ReleaseTemporary(t);
        engine.reset();
    }
};

LevelScene& Scene() {
    // Built on the first call and reused, so repeated calls by the benchmark library and the
    // second benchmark do not pay for setup again. A failed build is not retried.
    static LevelScene scene;
    return scene;
}

// Engine frame plus the GPU work it queued, waited for (the wait is for
// measuring only; the game's loop never waits).
void BM_LevelFrame720x1280(benchmark::State& state) {
    LevelScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    // Created after Scene() has returned, so allocations made while building the scene are not
    // counted.
    AllocScope allocs;
    uint64_t frames = 0;
    for (auto _ : state) {
        s.engine->Frame(1.0f / 60.0f);
        gl::GL().Finish();
        ++frames;
    }
    // Draws and uploads are those of the last frame, while the allocation figure is an average
    // over all iterations.
    state.counters["draws"] = s.backend->FrameStats().draws;
    state.counters["uploads/frame"] = s.backend->FrameStats().meshUploads;
    state.counters["allocs/frame"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(frames);
}
// Wall time is used because waiting in Finish, and rasterising on other threads, would not show up
// in this thread's CPU time.
BENCHMARK(BM_LevelFrame720x1280)->Unit(benchmark::kMillisecond)->UseRealTime();

// The render stage's CPU time alone: sorting, state and uniform setting and
// GL calls, timed up to the last call; the GPU is drained outside the timing.
void BM_DrawSubmission(benchmark::State& state) {
    LevelScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no GL context");
        return;
    }
    RenderSystem& rs = s.engine->GetSystem<RenderSystem>();
    AllocScope allocs;
    uint64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Runs without the update stage, so LiveFrame does not move and each iteration submits the
        // same scene.
        rs.RenderFrame();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Drained after the clock has stopped, so queued work cannot slow down the next timed
        // submission.
        gl::GL().Finish();
        ++frames;
    }
    state.counters["draws"] = s.backend->FrameStats().draws;
    state.counters["allocs/frame"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(frames);
}
// Manual time makes the library use the value given to SetIterationTime; otherwise the wait for
// the GPU would be included.
BENCHMARK(BM_DrawSubmission)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
