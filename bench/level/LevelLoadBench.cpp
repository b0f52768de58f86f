// Level load time for every level of the catalogue, and start-up to the first
// interactive frame.
//   bench_level [--repeats N] [--json FILE]          every level, null renderer
//   bench_level --startup [--backend null|gl] [--level N] [--first-frame]
//                                                    one start-up, measured from main(); --first-frame
//                                                    ends the process after the first frame (for callgrind)
// A level's load is what moving on does: the controller clears the old level
// and LoadLevel builds the new one (template instance, outline strokes, area
// meshes with their triangulation, paint textures, colliders); the first frame
// after it (components waking, first mesh builds) is reported beside it.
// The game reads a level file when its level is first played; "read" is that cost.
#include "bench/gamerun/FrameStats.h"
#include "bench/gamerun/GameSession.h"
#include "bench/gamerun/LevelWeight.h"
#include "engine/core/Log.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "game/PlayScene.h"
#include "game/Script.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelCollection.h"
#include "game/level/LevelTemplateReader.h"
#include "platform/desktop/DesktopOptions.h"
#include "platform/desktop/RunDesktop.h"
#include "player/UserData.h"
#include "presentation/LoadingController.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Initialised with the other namespace-scope objects, so it is taken just before the body of main
// runs.
const Clock::time_point kMainEntered = Clock::now();

// Fractional milliseconds from a to b.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Ready means that loading is over and the script accepts drawing in Line mode. The scene and both
// references are tested first, so this can be asked before they exist and simply gives false.
bool Interactive(eng::Engine& engine) {
    PlayScene* scene = PlayScene::Find(engine);
    const Script* s = scene ? scene->script.Get() : nullptr;
    const LoadingController* loading = scene ? scene->loading.Get() : nullptr;
    return s && loading && !loading->IsLoading() && s->CanDraw() && s->CurrentDrawMode() == DrawMode::Line;
}

// Times one start-up on either backend. Both paths stamp the set-up themselves and share the run
// lambda, which steps frames until the level can be played and fills in the remaining stamps by
// reference. Returns 0 on success and 1 when set-up fails or the level does not become
// interactive.
int Startup(const std::string& backend, const std::string& json, int level, bool firstFrameOnly) {
    GameSession::Options options;
    options.level = level;
    // The process id in the name keeps runs at the same time from sharing a records directory. It
    // is removed once the run is over.
    options.recordsDir =
        (std::filesystem::temp_directory_path() / ("bench-level-" + std::to_string(::getpid()))).string();
    std::string error;
    Clock::time_point setupStart{}, sceneRegistered{}, firstFrame{}, interactive{};
    int frames = 0;
    double gameSeconds = 0.0;
    auto run = [&](eng::Engine& engine, const std::function<bool()>& present) {
        eng::EngineHarness harness(engine);
        // At most 3600 steps, so a level that does not get ready ends the run instead of hanging
        // it. The test comes before the step, so frames counts exactly the steps that were needed.
        for (int i = 0; i < 60 * 60 && !Interactive(engine); ++i) {
            harness.Step();
            if (present) present();
            // Stamped after present, so on a backend that presents, the first frame includes that
            // cost.
            if (++frames == 1) {
                firstFrame = Clock::now();
                if (firstFrameOnly) {
                    // Nothing after the first frame may count: no teardown, no exit handlers.
                    std::printf("first frame done at %.1f ms after main\n", Ms(kMainEntered, firstFrame));
                    std::fflush(stdout);
                    std::_Exit(0);
                }
            }
        }
        interactive = Clock::now();
        gameSeconds = harness.Elapsed();
        // Asked again because the loop also ends when the step limit is reached; a non-zero result
        // becomes the error message further down.
        return Interactive(engine) ? 0 : 1;
    };
    int rc = 0;
    // Any other backend name takes the null path.
    if (backend == "gl") {
        eng::DesktopOptions desktop;
        desktop.headless = true;
        desktop.width = 720;
        desktop.height = 1280;
        desktop.audio = false;
        rc = eng::RunDesktop(
            desktop,
            [&](eng::Engine& engine) {
                // Taken inside the callback, so whatever RunDesktop does before calling it counts
                // as time to renderer ready, not as set-up.
                setupStart = Clock::now();
                if (!GameSession::Start(engine, options, error)) std::fprintf(stderr, "%s\n", error.c_str());
                sceneRegistered = Clock::now();
            },
            run);
    } else {
        eng::Engine engine;
        engine.GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
        // Taken after the engine and its screen size exist, so their cost falls under renderer
        // ready, as in the gl path.
        setupStart = Clock::now();
        if (!GameSession::Start(engine, options, error)) {
            std::fprintf(stderr, "bench_level: %s\n", error.c_str());
            return 1;
        }
        sceneRegistered = Clock::now();
        // There is nothing to present here, so an empty function is passed and run skips the call.
        rc = run(engine, {});
    }
    std::filesystem::remove_all(options.recordsDir);
    if (rc != 0) {
        std::fprintf(stderr, "bench_level: the first level never became interactive\n");
        return 1;
    }
    const double toFirst = Ms(kMainEntered, firstFrame);
    const double setupMs = Ms(setupStart, sceneRegistered);
    // The play scene has no timer of its own: its share is what remains of set-up. With 100 ms of
    // set-up, 30 for the catalogue and 20 for services, 50 is printed for the scene.
    std::printf("start-up (%s): main to renderer ready %.1f ms; set-up %.1f ms (catalogue %.1f, services %.1f, play "
                "scene built %.1f); first frame done at %.1f ms; first interactive frame is frame %d: %.2f s of game "
                "time (the loading animation), %.1f ms of work here\n",
                backend.c_str(), Ms(kMainEntered, setupStart), setupMs, GameSession::lastCatalogueMs,
                GameSession::lastServicesMs, setupMs - GameSession::lastCatalogueMs - GameSession::lastServicesMs,
                toFirst, frames, gameSeconds, Ms(kMainEntered, interactive));
    // Adds the measured time to the first frame to the game time stepped through: 250 ms and 3.2 s
    // give 3.45 s. The work of the later frames is not added, as it is taken to fit inside the
    // animation's real time.
    std::printf("on a device, which runs the animation in real time: %.2f s from main to the first interactive frame\n",
                toFirst / 1000.0 + gameSeconds);
    if (!json.empty())
        std::ofstream(json) << nlohmann::json{{"backend", backend},
                                              {"main_to_renderer_ms", Ms(kMainEntered, setupStart)},
                                              {"setup_ms", Ms(setupStart, sceneRegistered)},
                                              {"catalogue_ms", GameSession::lastCatalogueMs},
                                              {"services_ms", GameSession::lastServicesMs},
                                              {"main_to_first_frame_ms", toFirst},
                                              {"interactive_frame", frames},
                                              {"interactive_game_seconds", gameSeconds},
                                              {"main_to_interactive_work_ms", Ms(kMainEntered, interactive)},
                                              {"device_estimate_s", toFirst / 1000.0 + gameSeconds}}
                                   .dump(1)
                            << "\n";
    return 0;
}

} // namespace

// Either times one start-up and returns, or measures the whole catalogue in two passes: reading
// each file, then loading each level into a running play scene. Both passes report medians over
// the repeats.
int main(int argc, char** argv) {
    int repeats = 7, level = 1;
    bool startup = false, firstFrameOnly = false;
    std::string backend = "null", json;
    // Unknown arguments are skipped, and so is an option whose value is missing at the end.
    // Numbers below 1, or text that is not a number, become 1 for repeats and level.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--startup") startup = true;
        else if (a == "--repeats" && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
        else if (a == "--backend" && i + 1 < argc) backend = argv[++i];
        else if (a == "--json" && i + 1 < argc) json = argv[++i];
        else if (a == "--level" && i + 1 < argc) level = std::max(1, std::atoi(argv[++i]));
        else if (a == "--first-frame") firstFrameOnly = true;
    }
    eng::Log::SetQuiet(true);
    if (startup) return Startup(backend, json, level, firstFrameOnly);

    // Reading: every file of the catalogue, as start-up does.
    const std::string catalogue = GameSession::DefaultContentDir() + "/levels/catalogue.json";
    const LevelCatalogueReader::Result list = LevelCatalogueReader::ReadFile(catalogue, false);
    // Kept in catalogue order, so that level N finds its read time at index N - 1 in the table
    // below.
    std::vector<double> readMs(list.files.size());
    for (size_t i = 0; i < list.files.size(); ++i) {
        std::vector<double> t;
        for (int r = 0; r < repeats; ++r) {
            const auto t0 = Clock::now();
            const LevelTemplateReader::Result level = LevelTemplateReader::ReadFile(list.files[i]);
            t.push_back(Ms(t0, Clock::now()));
            if (!level.ok()) {
                std::fprintf(stderr, "bench_level: %s\n", level.error.c_str());
                return 1;
            }
        }
        // The median keeps one slow read, such as a first one from a cold file cache, from
        // deciding the figure.
        readMs[i] = FrameStats(t).Median();
    }

    // Building: the play scene on the null renderer, each level loaded in turn.
    eng::Engine engine;
    engine.GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
    eng::EngineHarness harness(engine);
    GameSession::Options options;
    options.startServices = false;
    PlayScene::Settings settings;
    std::string error;
    if (!GameSession::Prepare(options, settings, error)) {
        std::fprintf(stderr, "bench_level: %s\n", error.c_str());
        return 1;
    }
    // Must come before the timed loads: measuring asks for every template and so reads the files
    // not read yet, which keeps file reading out of the load times.
    const std::vector<LevelWeight> weights = LevelWeight::Measure(*settings.levels);
    PlayScene::Register(engine, settings);
    // The first level has to be fully up before the loop starts to clear and reload, or the
    // start-up's own loading would mix with the timings.
    if (!harness.RunUntil([&] { return Interactive(engine); }, 60.0f)) {
        std::fprintf(stderr, "bench_level: the play scene did not start\n");
        return 1;
    }
    Script* script = PlayScene::Find(engine)->script.Get();

    nlohmann::json out = nlohmann::json::array();
    std::printf("%-4s %-22s %7s %6s %9s %10s %12s %10s\n", "lvl", "name", "points", "areas", "read ms", "load ms",
                "next frame", "load+frame");
    double worst = 0.0;
    std::string worstName;
    for (const LevelWeight& w : weights) {
        std::vector<double> load, next, both;
        for (int r = 0; r < repeats; ++r) {
            // Order matters: routines of the old level stop before its objects go, and the step
            // that destroys them runs before the clock starts, so a load is not charged for the
            // previous level's teardown.
            script->StopAllRoutines();
            script->ClearLevel();
            harness.Step(); // end-of-frame destruction of the old level
            // LoadLevel takes no argument; the level to build is handed over through the current
            // user data, so this must be set first.
            UserData::current->level = w.level;
            const auto t0 = Clock::now();
            script->LoadLevel();
            const auto t1 = Clock::now();
            harness.Step();
            const auto t2 = Clock::now();
            load.push_back(Ms(t0, t1));
            next.push_back(Ms(t1, t2));
            both.push_back(Ms(t0, t2));
        }
        // Each median is taken on its own, so load+frame need not be the sum of the other two.
        // Loads of 1, 2, 9 and frames of 5, 1, 1 have medians 2 and 1, but their sums 6, 3, 10
        // have median 6.
        const double l = FrameStats(load).Median(), n = FrameStats(next).Median(), b = FrameStats(both).Median();
        const double read = readMs[static_cast<size_t>(w.level - 1)];
        // The name is cut to 22 characters to keep the columns aligned; the JSON keeps it whole.
        std::printf("%-4d %-22s %7d %6d %9.3f %10.3f %12.3f %10.3f\n", w.level, w.name.substr(0, 22).c_str(), w.Total(),
                    w.areas, read, l, n, b);
        if (b > worst) {
            worst = b;
            worstName = w.name;
        }
        out.push_back({{"level", w.level},
                       {"name", w.name},
                       {"points", w.Total()},
                       {"areas", w.areas},
                       {"read_ms", read},
                       {"load_ms", l},
                       {"next_frame_ms", n},
                       {"load_and_frame_ms", b}});
    }
    std::printf("slowest load (LoadLevel and the frame after it, median of %d): %.3f ms, \"%s\"\n", repeats, worst,
                worstName.c_str());
    if (!json.empty()) std::ofstream(json) << out.dump(1) << "\n";
    return 0;
}
