/*
 * Measures what it costs to draw along an outline, to run whole frames while doing so and to build
 * the strokes, and how far sampled curves stray from the true ones. The drawing benchmarks share a
 * fixture with an engine, a heart spline and an initialised outline. They trace it once and reset
 * it before counting allocations, so the counters show the steady state rather than first-use
 * growth. The other two make their own engine.
 */
#include "bench/support/AllocScope.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "outline/GameUtility.h"
#include "outline/MasterOutline.h"
#include "outline/SubOutlineFactory.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace eng;

namespace {

// Builds a flat point at z 0. Tangents are offsets from the position, not absolute points.
SplinePoint Point(Vec2 p, SplinePointKind kind, Vec2 out, Vec2 in) {
    SplinePoint sp;
    sp.kind = kind;
    sp.position = {p, 0};
    sp.outTangent = {out, 0};
    sp.inTangent = {in, 0};
    return sp;
}

// Four quarter arcs. The factor k is 4/3 * tan(90°/4), the usual cubic Bezier handle length for a
// quarter circle, so a radius of 20 gets handles of about 11.05.
std::vector<SplinePoint> Ellipse(float rx, float ry) {
    const float k = 0.5522847f;
    const SplinePointKind s = SplinePointKind::Smooth;
    return {Point({rx, 0}, s, {0, ry * k}, {}), Point({0, ry}, s, {-rx * k, 0}, {}),
            Point({-rx, 0}, s, {0, -ry * k}, {}), Point({0, -ry}, s, {rx * k, 0}, {})};
}

// Corners at the bottom tip and the top notch, where the two tangents differ, and smooth points at
// the sides.
std::vector<SplinePoint> Heart() {
    const SplinePointKind c = SplinePointKind::Corner, s = SplinePointKind::Smooth;
    return {Point({0, -18}, c, {-6, 8}, {6, 8}), Point({-18, 6}, s, {2, 10}, {}), Point({0, 8}, c, {3, 8}, {-3, 8}),
            Point({18, 6}, s, {2, -10}, {})};
}

// A circle from three arcs of 120 degrees. The handle is 4/3 * tan(120°/4) * r, about 15.4 for r =
// 20. Each segment is longer than a quarter arc, so the same number of samples is spread more
// thinly.
std::vector<SplinePoint> ThirdArcs(float r) {
    const float k = 4.0f / 3.0f * std::tan(3.14159265f / 6.0f) * r;
    std::vector<SplinePoint> pts;
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * 2.0f * 3.14159265f / 3.0f;
        pts.push_back(Point({r * std::cos(a), r * std::sin(a)}, SplinePointKind::Smooth,
                            {-k * std::sin(a), k * std::cos(a)}, {}));
    }
    return pts;
}

// The engine is declared first, so it exists before the template is created and is destroyed after
// it.
struct Level {
    Engine engine;
    Template strokeTemplate = SubOutlineFactory::CreateTemplate();
    MasterOutline* outline = nullptr;

    // The steps depend on each other: the sample count is set before the samples are built, the
    // samples are there before they are cut into curves, and the stroke template is assigned
    // before Initialize.
    explicit Level(int samplesPerSegment = Spline::kDefaultSamplesPerSegment) {
        Log::SetQuiet(true);
        GameObject::Create("Camera")->AddComponent<Camera>()->orthographicSize = 50.0f;
        GameObject* go = GameObject::Create("spline");
        Spline* spline = go->AddComponent<Spline>();
        spline->samplesPerSegment = samplesPerSegment;
        spline->SetPoints(Heart(), true);
        spline->RebuildSamples();
        GameObject* o = GameObject::Create("Outline");
        outline = o->AddComponent<MasterOutline>();
        outline->subOutlineTemplate = strokeTemplate;
        outline->Initialize(GameUtility::ToMultiCurves(*spline, false));
        // Runs a few frames so that start-up work of the new components is done before a benchmark
        // begins.
        for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f);
    }
};

// The per-frame call while tracing, with the reset a replay does.
void BM_MasterOutlineDraw(benchmark::State& state) {
    Level level;
    MasterOutline& m = *level.outline;
    // One whole pass first, so every dot has woken and every list has its size.
    while (!m.IsCompleted()) m.Draw(0.25f);
    m.ResetState();
    AllocScope allocs;
    int64_t draws = 0;
    for (auto _ : state) {
        m.Draw(0.25f);
        // Starts over as soon as the end is reached, so no iteration draws on a finished outline.
        // The reset is part of the timed work.
        if (m.IsCompleted()) m.ResetState();
        benchmark::DoNotOptimize(m.GetCurrentPosition());
        ++draws;
    }
    // An average over the loop: 300 allocations in 1000 draws show as 0.3.
    state.counters["allocs_per_draw"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(draws);
    state.counters["strokes"] = static_cast<double>(m.SubOutlineCount());
}
BENCHMARK(BM_MasterOutlineDraw);

// The same loop on the first stroke alone, without the master's work of moving from stroke to
// stroke.
void BM_SubOutlineDraw(benchmark::State& state) {
    Level level;
    SubOutline& s = *level.outline->GetSubOutline(0);
    while (!s.IsCompleted()) s.Draw(0.25f);
    s.ResetState();
    AllocScope allocs;
    int64_t draws = 0;
    for (auto _ : state) {
        s.Draw(0.25f);
        if (s.IsCompleted()) s.ResetState();
        benchmark::DoNotOptimize(s.GetCurrentDrawPosition());
        ++draws;
    }
    state.counters["allocs_per_draw"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(draws);
    state.counters["points"] = static_cast<double>(s.points.size());
}
BENCHMARK(BM_SubOutlineDraw);

// A traced frame: the outline's Draw plus the engine's frame with rendering
// on the null backend (the line mesh is built once; only values change).
void BM_OutlineFrame(benchmark::State& state) {
    Level level;
    MasterOutline& m = *level.outline;
    // The warm-up runs engine frames too, so the rendering side has also done its first-time work.
    while (!m.IsCompleted()) {
        m.Draw(0.25f);
        level.engine.Frame(1.0f / 60.0f);
    }
    m.ResetState();
    // One more frame lets the engine take in the reset before allocations are counted.
    level.engine.Frame(1.0f / 60.0f);
    AllocScope allocs;
    int64_t frames = 0;
    for (auto _ : state) {
        m.Draw(0.25f);
        if (m.IsCompleted()) m.ResetState();
        level.engine.Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(frames);
}
BENCHMARK(BM_OutlineFrame);

// Setting up one outline: sampling, cutting and building strokes.
void BM_OutlineSetUp(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    Template strokeTemplate = SubOutlineFactory::CreateTemplate();
    GameObject* go = GameObject::Create("spline");
    Spline* spline = go->AddComponent<Spline>();
    spline->SetPoints(Heart(), true);
    for (auto _ : state) {
        spline->RebuildSamples();
        GameObject* o = GameObject::Create("Outline");
        auto* m = o->AddComponent<MasterOutline>();
        m->subOutlineTemplate = strokeTemplate;
        m->Initialize(GameUtility::ToMultiCurves(*spline, false));
        // Destroyed in each iteration so that outlines do not pile up; its cost is therefore part
        // of the measured time.
        engine.DestroyImmediate(o);
    }
    state.counters["samples"] = static_cast<double>(spline->Samples().size());
}
BENCHMARK(BM_OutlineSetUp)->Unit(benchmark::kMicrosecond);

// Chord error of typical level curves, in pixels of a 1280-pixel-high screen,
// for samples per segment = range(0). Camera size 40 is the closest framing.
void BM_ChordErrorPixels(benchmark::State& state) {
    Engine engine;
    struct Shape {
        const char* name;
        std::vector<SplinePoint> points;
    };
    const Shape shapes[] = {{"circle_r20", Ellipse(20, 20)},
                            {"ellipse_24x14", Ellipse(24, 14)},
                            {"heart_36", Heart()},
                            {"circle_r20_thirds", ThirdArcs(20)}};
    const int steps = static_cast<int>(state.range(0));
    float worst = 0;
    std::vector<float> perShape;
    for (auto _ : state) {
        perShape.clear();
        worst = 0;
        for (const Shape& s : shapes) {
            GameObject* go = GameObject::Create(s.name);
            Spline* spline = go->AddComponent<Spline>();
            spline->SetPoints(s.points, true);
            const float e = spline->MaxChordError(steps);
            perShape.push_back(e);
            worst = std::max(worst, e);
            engine.DestroyImmediate(go);
        }
    }
    // An orthographic size is half the visible height, so size 40 shows 80 units on 1280 pixels,
    // or 16 pixels per unit: an error of 0.05 units is 0.8 pixels.
    for (size_t i = 0; i < perShape.size(); ++i)
        state.counters[std::string("px40_") + shapes[i].name] = perShape[i] * 1280.0f / 80.0f;
    state.counters["px40_max"] = worst * 1280.0f / 80.0f;
    // Size 80 shows 160 units, or 8 pixels per unit, so this is half of px40_max.
    state.counters["px80_max"] = worst * 1280.0f / 160.0f;
}
BENCHMARK(BM_ChordErrorPixels)->Arg(8)->Arg(12)->Arg(16)->Arg(20)->Arg(24)->Arg(32)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
