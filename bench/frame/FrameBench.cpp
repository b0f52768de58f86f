#include "bench/support/AllocScope.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>

using namespace eng;

namespace {

// A little per-frame work of the kind a game component does: read the clock,
// move its object, keep a running value.
class Spinner : public Component {
public:
    float phase = 0.0f;
    float acc = 0.0f;
    void Update() override {
        phase += GetEngine().time.deltaTime * 2.0f;
        Transform& t = transform();
        t.localPosition.x = std::sin(phase);
        acc += t.localPosition.x * 0.5f;
    }
};

struct Scene {
    Engine engine;
    float alpha = 0.0f;

    Scene(int components, int tweens) {
        Log::SetQuiet(true);
        engine.GetSystem<Input>();
        TweenSystem& tw = engine.GetSystem<TweenSystem>();
        GameObject* root = GameObject::Create("root");
        const int objects = components > tweens ? components : tweens;
        for (int i = 0; i < objects; ++i) {
            GameObject* go = GameObject::Create("c" + std::to_string(i), root);
            if (i < components) go->AddComponent<Spinner>();
            if (i < tweens) {
                // Half move, half fade a value through the generic path.
                if (i % 2 == 0)
                    tw.LocalMove(go->transform, {0.0f, 5.0f, 0.0f}, 0.5f + 0.01f * i).SetLoops(-1, LoopType::Yoyo);
                else
                    tw.To([this] { return alpha; }, [this](float v) { alpha = v; }, 1.0f, 1.0f, this)
                        .SetLoops(-1, LoopType::Yoyo)
                        .SetEase(Ease::InOutSine);
            }
        }
        // Reach steady state: first frames start components and tweens.
        for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);
    }
};

void BM_Frame(benchmark::State& state) {
    AllocScope setup;
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Non-zero here shows the counter sees this process's allocations.
    state.counters["setup_allocs"] = static_cast<double>(setup.Allocations());
    AllocScope allocs;
    int64_t frames = 0;
    for (auto _ : state) {
        scene.engine.Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs.Allocations()) / static_cast<double>(frames > 0 ? frames : 1));
    state.counters["tweens"] = static_cast<double>(scene.engine.GetSystem<TweenSystem>().ActiveCount());
    state.counters["components"] = static_cast<double>(scene.engine.ComponentCount());
}
BENCHMARK(BM_Frame)->Args({1000, 100})->Args({1000, 0})->Args({0, 100})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
