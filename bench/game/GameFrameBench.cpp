// Allocations and time of the play scene's frames while the player traces and
// while the player paints, on the null renderer, and of the controller's own
// per-frame step. The steady state is the point: allocations per frame read 0.
// The ad network always has an advertisement (without one, the ad manager's
// load retries allocate once a minute), and every stroke is shown once before
// measuring (a stroke's dots allocate when they are first woken).
#include "area/ColorArea.h"
#include "bench/support/AllocScope.h"
#include "engine/core/Log.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "game/PlayScene.h"
#include "game/Script.h"
#include "game/autoplay/ScriptedPlayer.h"
#include "game/level/LevelCollection.h"
#include "game/level/LevelTemplateReader.h"
#include "outline/MasterOutline.h"
#include "player/UserData.h"
#include "presentation/PencilController.h"
#include "sdk/Services.h"
#include "tests/game/FakeServices.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>

namespace {

// A long zigzag outline (many strokes) and one wide area whose single coverage
// point lies where the rubbing never goes, so neither ever finishes.
const char* kLevel = R"({"format": 1, "name": "bench", "useColorBound": false,
  "outlineSplines": ["zig"], "colorSplines": ["area"],
  "objects": [
    {"name": "zig", "id": "zig", "spline": {"closed": false, "points": [
      [-45, -40], [45, -30], [-45, -20], [45, -10], [-45, 0], [45, 10], [-45, 20], [45, 30], [-45, 40]]}},
    {"name": "area", "id": "area", "spline": {"closed": true, "points": [[-45, -45], [-45, 45], [45, 45], [45, -45]]},
     "colorAreaPoints": {"startPoint": [0, 0], "points": [[-44, 44]]}}]})";

struct Play {
    std::unique_ptr<eng::EngineHarness> harness;
    std::unique_ptr<ScriptedPlayer> player;
    Script* script = nullptr;

    Play() {
        eng::Log::SetQuiet(true);
        eng::Font::SetDefaultPath(std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf");
        sdk::Services::Reset();
        sdk::Services::Install(std::make_unique<fakes::Ads>());
        eng::PreferenceStore::UseMemory();
        eng::PreferenceStore::DeleteAll();
        UserData::Unload();
        UserData::Load(false);
        harness = std::make_unique<eng::EngineHarness>();
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
        player = std::make_unique<ScriptedPlayer>(*harness);
        auto levels = std::make_shared<LevelCollection>();
        levels->levelTemplates.push_back(
            LevelTemplateReader::ReadText(kLevel, "bench.json", std::string(SB_SOURCE_DIR) + "/content/levels").level);
        PlayScene::Settings settings;
        settings.levels = levels;
        settings.startServices = false;
        PlayScene::Register(harness->GetEngine(), settings);
        harness->Step();
        player->WaitForLoading();
        script = PlayScene::Find(harness->GetEngine())->script.Get();
    }
    ~Play() {
        player.reset();
        harness.reset();
        UserData::Unload();
        sdk::Services::Reset();
    }
};

void Report(benchmark::State& state, uint64_t allocations, uint64_t frames) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1));
    state.counters["allocs_total"] = benchmark::Counter(static_cast<double>(allocations));
}

// Every stroke drawn and shown once, then back to the start, held down at top speed.
MasterOutline* WarmTracing(Play& play) {
    MasterOutline* outline = play.script->CurrentMasterOutline().Get();
    outline->ForceCompleted();
    play.harness->Step(2);
    outline->ResetState();
    play.harness->TouchDown(0, {360, 700});
    play.harness->Step(60);
    return outline;
}

void BM_TracingFrame(benchmark::State& state) {
    Play play;
    MasterOutline* outline = WarmTracing(play);
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        if (outline->IsCompleted()) {
            state.PauseTiming();
            outline->ResetState();
            play.harness->Step(2);
            state.ResumeTiming();
        }
        AllocScope scope;
        play.harness->Step();
        allocations += scope.Allocations();
        ++frames;
    }
    if (play.script->CurrentDrawMode() != DrawMode::Line || !play.script->pencilInstance)
        state.SkipWithError("left the tracing stage");
    Report(state, allocations, frames);
}
BENCHMARK(BM_TracingFrame)->Unit(benchmark::kMicrosecond);

void BM_PaintingFrame(benchmark::State& state) {
    Play play;
    while (play.script->CurrentDrawMode() == DrawMode::Line) play.player->TraceCurrentOutline();
    play.player->Tap(PlayScene::Find(play.harness->GetEngine())->colorButtons[0].Get());
    play.harness->RunUntil([&] { return play.script->CanDraw(); }, 2.0f);
    // The finger circles in the middle of the screen; the pencil follows and paints.
    float angle = 0.0f;
    auto fingerAt = [&angle] {
        return eng::Vec2{360.0f + 150.0f * std::cos(angle), 700.0f + 150.0f * std::sin(angle)};
    };
    play.harness->TouchDown(0, fingerAt());
    for (int i = 0; i < 240; ++i) {
        angle += 0.08f;
        play.harness->TouchMove(0, fingerAt());
        play.harness->Step();
    }
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        angle += 0.08f;
        play.harness->TouchMove(0, fingerAt());
        AllocScope scope;
        play.harness->Step();
        allocations += scope.Allocations();
        ++frames;
    }
    ColorArea* area = play.script->CurrentColorArea().Get();
    if (play.script->CurrentDrawMode() != DrawMode::Color || !area || area->IsCompleted() ||
        area->GetDrawLength() <= 0.0f)
        state.SkipWithError("left the painting stage");
    Report(state, allocations, frames);
}
BENCHMARK(BM_PaintingFrame)->Unit(benchmark::kMicrosecond);

// The controller's own per-frame step, counted apart from the rest of the frame:
// each iteration runs one more step by hand, then the frame.
void BM_ControllerStepWhileTracing(benchmark::State& state) {
    Play play;
    MasterOutline* outline = WarmTracing(play);
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        AllocScope scope;
        play.script->Update();
        allocations += scope.Allocations();
        ++frames;
        state.PauseTiming();
        play.harness->Step();
        if (outline->IsCompleted()) outline->ResetState();
        state.ResumeTiming();
    }
    Report(state, allocations, frames);
}
BENCHMARK(BM_ControllerStepWhileTracing);

void BM_ControllerStepWhilePainting(benchmark::State& state) {
    Play play;
    while (play.script->CurrentDrawMode() == DrawMode::Line) play.player->TraceCurrentOutline();
    play.player->Tap(PlayScene::Find(play.harness->GetEngine())->colorButtons[0].Get());
    play.harness->RunUntil([&] { return play.script->CanDraw(); }, 2.0f);
    float angle = 0.0f;
    auto fingerAt = [&angle] {
        return eng::Vec2{360.0f + 150.0f * std::cos(angle), 700.0f + 150.0f * std::sin(angle)};
    };
    play.harness->TouchDown(0, fingerAt());
    for (int i = 0; i < 240; ++i) {
        angle += 0.08f;
        play.harness->TouchMove(0, fingerAt());
        play.harness->Step();
    }
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        AllocScope scope;
        play.script->Update();
        allocations += scope.Allocations();
        ++frames;
        state.PauseTiming();
        angle += 0.08f;
        play.harness->TouchMove(0, fingerAt());
        play.harness->Step();
        state.ResumeTiming();
    }
    if (play.script->CurrentColorArea()->IsCompleted()) state.SkipWithError("left the painting stage");
    Report(state, allocations, frames);
}
BENCHMARK(BM_ControllerStepWhilePainting);

} // namespace

BENCHMARK_MAIN();
