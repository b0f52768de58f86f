#include "area/ColorArea.h"
#include "area/ColorAreaTemplate.h"
#include "area/Triangulate.h"
#include "bench/support/AllocScope.h"
#include "engine/core/Log.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using eng::Vec2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Rubs the area the way the per-frame drawing does: one stroke a frame from the
// last drawing point to the new one, here round a circle.
class Rubber : public eng::Component {
public:
    ColorArea* area = nullptr;
    float speed = 90.0f; // level units per second
    float angle = 0.0f;
    Vec2 last{30.0f, 0.0f};
    void Update() override {
        angle += speed * kDt / 30.0f;
        const Vec2 next{30.0f * std::cos(angle), 30.0f * std::sin(angle)};
        area->Draw(last, next);
        last = next;
    }
};

std::vector<Vec2> Circle(int n, float r) {
    std::vector<Vec2> ring;
    for (int i = 0; i < n; ++i) {
        const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return ring;
}

struct PaintScene {
    eng::Engine engine;
    ColorAreaTemplate::Assets assets = ColorAreaTemplate::CreateAssets();
    ColorArea* area = nullptr;

    explicit PaintScene(float speed) {
        eng::Log::SetQuiet(true);
        engine.GetSystem<eng::RenderSystem>().SetScreenSize(1080, 1920);
        engine.GetSystem<eng::TweenSystem>();
        area = ColorAreaTemplate::Create(assets).Instantiate()->GetComponent<ColorArea>();
        area->Initialize(Circle(160, 45.0f), true);
        std::vector<Vec2> points;
        for (int y = -40; y <= 40; y += 8)
            for (int x = -40; x <= 40; x += 8) points.push_back({static_cast<float>(x), static_cast<float>(y)});
        area->SetAreaPoints(points);
        area->SetPatternEnabled(false);
        Rubber* rubber = eng::GameObject::Create("finger")->AddComponent<Rubber>();
        rubber->area = area;
        rubber->speed = speed;
        // Past the 0.67 s a piece lives, so pieces are born and baked every frame.
        for (int i = 0; i < 120; ++i) engine.Frame(kDt);
    }
};

// A whole frame while one area is rubbed: Draw in the per-frame step, growth,
// mesh rebuild and baking in the late step.
void BM_PaintFrame(benchmark::State& state) {
    AllocScope setup;
    PaintScene scene(static_cast<float>(state.range(0)));
    // Non-zero here shows the counter sees this process's allocations.
    state.counters["setup_allocs"] = static_cast<double>(setup.Allocations());
    const uint64_t bakesBefore = scene.area->PaintTarget()->drawCount;
    AllocScope allocs;
    int64_t frames = 0;
    for (auto _ : state) {
        scene.engine.Frame(kDt);
        ++frames;
    }
    const double n = static_cast<double>(frames > 0 ? frames : 1);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs.Allocations()) / n);
    state.counters["live_pieces"] = static_cast<double>(scene.area->TempDrawSegments().size());
    state.counters["bakes_per_frame"] =
        benchmark::Counter(static_cast<double>(scene.area->PaintTarget()->drawCount - bakesBefore) / n);
}
BENCHMARK(BM_PaintFrame)->Arg(90)->Arg(360)->Unit(benchmark::kMicrosecond);

// Load-time cost of one area polygon (once per polygon, never per frame).
void BM_Triangulate(benchmark::State& state) {
    const std::vector<Vec2> ring = Circle(static_cast<int>(state.range(0)), 40.0f);
    std::vector<int32_t> out;
    for (auto _ : state) {
        out.clear();
        Triangulate::Execute(ring, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Triangulate)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
