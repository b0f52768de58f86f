// Frame cost and heap allocations of a scripted playthrough of the heaviest
// level (the scripted player traces every outline and paints every area, as
// --autoplay does), on the null renderer or on GLES 3 through llvmpipe.
//   bench_playthrough [--backend null|gl] [--level N] [--plays K] [--width W --height H] [--json FILE]
//                     [--frames-csv FILE] [--count tracing|painting]
// --count, under callgrind (bench/playthrough/frame_instructions.sh), counts the
// instructions of the steady frames of that phase only.
// Frame time runs from the frame's input stage to its end-of-frame stage (game
// logic, routines, tweens, painting and draw submission); on GL the buffer
// swap is reported on its own. Allocations are counted by the replaced global
// operator new of bench_support.
#include "bench/gamerun/FrameProbe.h"
#include "bench/gamerun/FrameStats.h"
#include "bench/gamerun/GameSession.h"
#include "area/ColorArea.h"
#include "bench/gamerun/LevelWeight.h"
#include "engine/core/Log.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/scene/Engine.h"
#include "game/PlayScene.h"
#include "game/Script.h"
#include "game/autoplay/ScriptedPlayer.h"
#include "game/level/LevelCollection.h"
#include "platform/desktop/DesktopOptions.h"
#include "platform/desktop/RunDesktop.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Plays one level several times with a scripted player and reports what the recorded frames cost
// in time, GL work and heap allocations. main picks the level, starts a game session on the chosen
// backend and hands the engine's harness and FrameProbe to Play. The probe records the frames
// while Play labels them with their play number and, on GL, stores backend counters and swap times
// beside them. Those parallel vectors in Run are joined by index afterwards, so their order must
// not change. Classify supplies the phase number that groups the results, and a playthrough that
// is not won ends without a report.
enum Phase { kOther = 0, kTracing = 1, kPainting = 2 };
// Indexed by the Phase values, so the order here must follow the enum. The reports below also size
// their per-phase arrays at 3 and loop from 0 to 2, which a new phase would have to extend.
constexpr const char* kPhaseNames[] = {"other", "tracing", "painting"};
// Frames of a held finger before a stroke counts as steady (half a second).
constexpr int kWarmFrames = 30;

// Defaults describe a run without arguments: the null backend, three plays and no output files.
// The two path strings double as switches, since an empty one means that file is not written.
struct Settings {
    std::string backend = "null";
    int level = 0; // 0: the heaviest
    int plays = 3;
    int width = 720;
    int height = 1280;
    std::string json;
    std::string framesCsv; // every frame: start, seconds, phase, allocations
    // -1 stands for no counting, because 0 is already kOther.
    int countPhase = -1;   // under callgrind: the phase whose steady frames are counted
};

// Filled by Play and read by main. Entry i of play, swaps, gl and glCalls belongs to entry i of
// frames; the last three stay empty on the null backend, so loops that pair them with frames check
// both sizes.
struct Run {
    std::vector<FrameProbe::Frame> frames;
    std::vector<int> play;              // which play each frame belongs to
    std::vector<double> swaps;          // GL: seconds per buffer swap
    std::vector<eng::GlRenderStats> gl; // GL: what the backend did each frame
    std::vector<eng::gl::GlCallCounts> glCalls; // GL: its calls per entry point
    std::vector<int> wonFrames;         // frames per play
    // Cleared at the first play that is lost or cannot be replayed, with the reason put in
    // failure. No further plays are tried after that.
    bool allWon = true;
    std::string failure;
};

// Decides from live game state, through the hook Play installs in the probe. A held finger is
// required first, so frames between strokes count as kOther even while a drawing mode is active.
int Classify(eng::EngineHarness& harness) {
    PlayScene* scene = PlayScene::Find(harness.GetEngine());
    const Script* s = scene ? scene->script.Get() : nullptr;
    if (!s || !harness.IsDown(0)) return kOther;
    // Line mode alone is not enough: CanDraw must also hold, otherwise a finger resting in line
    // mode falls through to kOther. Colour mode likewise needs a current area.
    if (s->CurrentDrawMode() == DrawMode::Line && s->CanDraw()) return kTracing;
    if (s->CurrentDrawMode() == DrawMode::Color && s->CurrentColorArea()) return kPainting;
    return kOther;
}

// Plays the level `plays` times (replaying in between) and keeps every frame.
void Play(eng::EngineHarness& harness, FrameProbe& probe, const std::function<bool()>& present, int plays, Run& run,
          int countPhase) {
    // The player drives the engine through the harness, and its afterFrame callback is where the
    // per-frame side data is gathered.
    ScriptedPlayer player(harness);
    int currentPlay = 0;
    probe.phase = [&harness] { return Classify(harness); };
    // Steady, as below: after the first play, past the first half second of a stroke.
    if (countPhase >= 0)
        probe.collect = [&probe, &currentPlay, countPhase] {
            // Looks only at frames already recorded. With 100 of them it checks 70 to 99, and a
            // yes concerns the frame that follows, which may itself still end in a different
            // phase.
            const size_t n = probe.frames.size();
            // The size test also protects the subtraction below: n is unsigned, so n - kWarmFrames
            // would wrap to a huge index with fewer than 30 frames. currentPlay is captured by
            // reference, so the hook sees it move on to the next play.
            if (currentPlay == 0 || n < kWarmFrames) return false;
            for (size_t k = n - kWarmFrames; k < n; ++k)
                if (probe.frames[k].phase != countPhase) return false;
            return true;
        };
    player.afterFrame = [&]() -> bool {
        // Growing the vector labels just the frames added since the last call; older labels stay.
        // With 100 labels and 101 frames, one entry with the current play number is appended.
        run.play.resize(probe.frames.size(), currentPlay);
        // Without a present function there is no buffer swap to time and no GL backend to read, so
        // the null run stops here.
        if (!present) return true;
        // The cast gives null for a different backend, in which case the swap is still timed but
        // no GL counters are stored.
        if (const auto* gl = dynamic_cast<const eng::GlRenderBackend*>(
                &harness.GetEngine().GetSystem<eng::RenderSystem>().Backend())) {
            // Read before present, so the counters are those of the frame just drawn. One entry
            // per callback keeps gl and glCalls in step with each other and with swaps.
            run.gl.push_back(gl->FrameStats());
            run.glCalls.push_back(gl->FrameCalls());
        }
        // The swap gets its own clock because the probe's frame time does not include it. The two
        // are added together in main.
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = present();
        run.swaps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        return ok;
    };
    for (int p = 0; p < plays; ++p) {
        currentPlay = p;
        const ScriptedPlayer::LevelResult r = player.PlayLevel();
        // Stored before the win check, so a lost play leaves its frame count too.
        run.wonFrames.push_back(r.frames);
        if (!r.won) {
            run.allWon = false;
            run.failure = r.failure;
            break;
        }
        // Replay is pressed between plays only. With three plays it is pressed twice, and the last
        // win is left standing.
        if (p + 1 < plays && !player.PressReplay()) {
            run.allWon = false;
            run.failure = "replay: " + player.LastFailure();
            break;
        }
    }
    // Copied out because the probe belongs to the engine, which is gone by the time main reports.
    run.frames = probe.frames;
    // Labels frames recorded after the last callback, so play ends up as long as frames and main
    // can index it without a check.
    run.play.resize(run.frames.size(), currentPlay);
}

// Takes milliseconds, so callers convert from seconds first. The printed row and the returned JSON
// come from the same FrameStats and therefore agree.
nlohmann::json Summarise(const char* what, const std::vector<double>& ms) {
    const FrameStats s(ms);
    std::printf("  %-30s frames %6zu  median %7.3f ms  mean %7.3f ms  p99 %7.3f ms  max %8.3f ms\n", what, s.Count(),
                s.Median(), s.Mean(), s.Quantile(0.99), s.Max());
    return {{"frames", s.Count()},
            {"median_ms", s.Median()},
            {"mean_ms", s.Mean()},
            {"p99_ms", s.Quantile(0.99)},
            {"max_ms", s.Max()}};
}

} // namespace

int main(int argc, char** argv) {
    Settings st;
    // Options are read as flag and value pairs. A last flag without a value is not read: "--plays
    // 5 --json" sets plays and stops, since i = 3 fails i + 1 < 4. An unknown flag is passed over
    // together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        // Numbers go through atoi, which turns text without digits into 0. For --plays that is
        // raised to 1, for --level it means the heaviest. A --count word other than the two phase
        // names leaves counting off.
        if (a == "--backend") st.backend = v;
        else if (a == "--level") st.level = std::atoi(v.c_str());
        else if (a == "--plays") st.plays = std::max(1, std::atoi(v.c_str()));
        else if (a == "--width") st.width = std::atoi(v.c_str());
        else if (a == "--height") st.height = std::atoi(v.c_str());
        else if (a == "--json") st.json = v;
        else if (a == "--frames-csv") st.framesCsv = v;
        else if (a == "--count") st.countPhase = v == "tracing" ? kTracing : v == "painting" ? kPainting : -1;
    }
    eng::Log::SetQuiet(true);

    PlayScene::Settings probeSettings;
    std::string error;
    GameSession::Options options;
    // The process id in the name keeps two runs at the same time from sharing a records directory.
    options.recordsDir =
        (std::filesystem::temp_directory_path() / ("bench-playthrough-" + std::to_string(::getpid()))).string();
    // Must succeed before the weights are measured, because it fills in the level collection that
    // is dereferenced next.
    if (!GameSession::Prepare(options, probeSettings, error)) {
        std::fprintf(stderr, "bench_playthrough: %s\n", error.c_str());
        return 1;
    }
    const std::vector<LevelWeight> weights = LevelWeight::Measure(*probeSettings.levels);
    // Level numbers start at 1, so --level 3 reads weights[2]. Zero, a negative number or one past
    // the end takes the heaviest level instead. The reference may point into weights, which
    // therefore has to stay alive until the report is done.
    const LevelWeight& chosen = st.level > 0 && st.level <= static_cast<int>(weights.size())
                                    ? weights[static_cast<size_t>(st.level - 1)]
                                    : LevelWeight::Heaviest(weights);
    // Taken from the chosen entry and not from st.level, which may be 0 or out of range.
    options.level = chosen.level;
    std::printf(
        "level %d \"%s\": %d outlines, %d areas, %d outline samples, %d ring points; backend %s at %dx%d, %d plays\n",
        chosen.level, chosen.name.c_str(), chosen.outlines, chosen.areas, chosen.outlineSamples, chosen.ringPoints,
        st.backend.c_str(), st.width, st.height, st.plays);

    Run run;
    // Filled from the probe inside both branches, because the engine that owns the probe does not
    // outlive them.
    std::vector<int> collected;
    std::string device = "null";
    if (st.backend == "gl") {
        eng::DesktopOptions desktop;
        desktop.headless = true;
        desktop.width = st.width;
        desktop.height = st.height;
        desktop.audio = false;
        // Set in the setup callback and used in the run callback, so setup has to come first.
        FrameProbe* probe = nullptr;
        const int rc = eng::RunDesktop(
            desktop,
            [&](eng::Engine& engine) {
                probe = &engine.GetSystem<FrameProbe>();
                device = engine.GetSystem<eng::RenderSystem>().Backend().Name();
                if (!GameSession::Start(engine, options, error)) std::fprintf(stderr, "%s\n", error.c_str());
            },
            [&](eng::Engine& engine, const std::function<bool()>& present) {
                eng::EngineHarness harness(engine);
                Play(harness, *probe, present, st.plays, run, st.countPhase);
                collected = probe->collectedPhases;
                // Says only that the callback finished. Whether the level was won is judged later
                // from run.allWon, on both backends alike.
                return 0;
            });
        if (rc != 0) return rc;
    } else {
        eng::Engine engine;
        FrameProbe& probe = engine.GetSystem<FrameProbe>();
        // No window supplies a size here, so it is set by hand before the session starts.
        engine.GetSystem<eng::RenderSystem>().SetScreenSize(st.width, st.height);
        eng::EngineHarness harness(engine);
        if (!GameSession::Start(engine, options, error)) {
            std::fprintf(stderr, "bench_playthrough: %s\n", error.c_str());
            return 1;
        }
        // The empty present function is what marks a run without GL: swaps, gl and glCalls stay
        // empty and the sections built on them are skipped.
        Play(harness, probe, {}, st.plays, run, st.countPhase);
        collected = probe.collectedPhases;
    }
    std::filesystem::remove_all(options.recordsDir);
    // A lost run would mix incomplete plays into the figures, so none are printed or written and
    // the exit code is 1. The records directory has already been removed by then.
    if (!run.allWon) {
        std::fprintf(stderr, "bench_playthrough: the scripted player did not win: %s\n", run.failure.c_str());
        return 1;
    }
    std::printf("renderer: %s; frames per play:", device.c_str());
    for (int f : run.wonFrames) std::printf(" %d", f);
    std::printf("\n");
    if (st.countPhase >= 0) {
        // Counting is decided before a frame's own phase is known. The frames whose recorded phase
        // differs from the requested one, such as the one where the finger lifts, are reported
        // separately.
        const auto same = std::count(collected.begin(), collected.end(), st.countPhase);
        std::printf("counted frames: %zu (%s steady; %zu of them ended in another phase)%s\n", collected.size(),
                    kPhaseNames[st.countPhase], collected.size() - static_cast<size_t>(same),
                    FrameProbe::UnderCallgrind() ? "" : "; not under callgrind, nothing was counted");
    }

    // Frame cost, per phase and overall, over every play.
    std::vector<double> all, byPhase[3];
    for (const auto& f : run.frames) {
        all.push_back(f.seconds * 1e3);
        // The phase number is used directly as the array index, so Classify must stay within 0 to
        // 2. A frame of 0.004 s is stored as 4 ms, both here and in the overall list.
        byPhase[f.phase].push_back(f.seconds * 1e3);
    }
    nlohmann::json out{{"level", chosen.level}, {"name", chosen.name}, {"backend", st.backend}, {"renderer", device},
                       {"width", st.width},     {"height", st.height}, {"plays", st.plays}};
    std::printf("CPU per frame (input stage to end of frame):\n");
    out["frame"]["all"] = Summarise("every frame", all);
    for (int p = 0; p < 3; ++p) out["frame"][kPhaseNames[p]] = Summarise(kPhaseNames[p], byPhase[p]);
    // Start to start of consecutive frames: everything a frame costs, the
    // scripted player's own steps and (on GL) the rasteriser catching up included.
    std::vector<double> interval, intervalByPhase[3];
    // The last frame has no successor, so n frames give n - 1 intervals. Starts at 1.000 s and
    // 1.020 s give 20 ms, booked to the phase of the earlier frame.
    for (size_t i = 0; i + 1 < run.frames.size(); ++i) {
        const double ms = (run.frames[i + 1].startedAt - run.frames[i].startedAt) * 1e3;
        interval.push_back(ms);
        intervalByPhase[run.frames[i].phase].push_back(ms);
    }
    std::printf("frame to frame (wall, start to start):\n");
    out["interval"]["all"] = Summarise("every frame", interval);
    for (int p = 0; p < 3; ++p) out["interval"][kPhaseNames[p]] = Summarise(kPhaseNames[p], intervalByPhase[p]);
    if (!run.swaps.empty()) {
        std::vector<double> swap, total;
        for (size_t i = 0; i < run.swaps.size() && i < run.frames.size(); ++i) {
            swap.push_back(run.swaps[i] * 1e3);
            // Added frame by frame before any statistics, because the maximum of sums is not the
            // sum of maxima. Frames of 4 and 10 ms with swaps of 8 and 1 ms total 12 and 11 ms,
            // while the two maxima would add up to 18.
            total.push_back((run.frames[i].seconds + run.swaps[i]) * 1e3);
        }
        out["swap"] = Summarise("buffer swap", swap);
        out["frame_and_swap"] = Summarise("frame + swap", total);
    }

    // What the GL backend was asked to do per frame, per phase (median and p99).
    if (!run.gl.empty()) {
        std::printf("GL work per frame (median / p99 / max):\n");
        for (int p : {kTracing, kPainting}) {
            std::vector<double> draws, binds, passes, calls, waits;
            // One running total per GL entry point, indexed by its id. It is divided by the
            // phase's frame count further down.
            std::vector<double> perFunction(eng::gl::kGlFunctionCount, 0.0);
            for (size_t i = 0; i < run.gl.size() && i < run.frames.size(); ++i) {
                if (run.frames[i].phase != p) continue;
                draws.push_back(run.gl[i].draws);
                binds.push_back(run.gl[i].programBinds);
                passes.push_back(run.gl[i].passes);
                calls.push_back(run.gl[i].glCalls);
                waits.push_back(run.gl[i].writesAfterSampling);
                for (size_t k = 0; k < perFunction.size(); ++k)
                    perFunction[k] += static_cast<double>(run.glCalls[i][k]);
            }
            const FrameStats d(draws), b(binds), ps(passes), c(calls), w(waits);
            std::printf(
                "  %-9s frames %5zu  GL calls %4.0f / %4.0f / %4.0f  draws %4.0f / %4.0f / %4.0f  program binds "
                "%4.0f / %4.0f / %4.0f  passes %2.0f / %2.0f / %2.0f\n",
                kPhaseNames[p], d.Count(), c.Median(), c.Quantile(0.99), c.Max(), d.Median(), d.Quantile(0.99), d.Max(),
                b.Median(), b.Quantile(0.99), b.Max(), ps.Median(), ps.Quantile(0.99), ps.Max());
            // A render texture drawn into while the frame before, which sampled it,
            // may still be rasterised: the GPU must finish that frame first.
            std::printf("            render textures drawn into after the frame before sampled them: %.3f per frame, "
                        "%.0f in all\n",
                        w.Mean(), w.Sum());
            // Where the calls go: the entry points by calls per frame (mean), most first.
            std::vector<int> order(perFunction.size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
            std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
                return perFunction[static_cast<size_t>(x)] > perFunction[static_cast<size_t>(y)];
            });
            // Created as an explicit object so that a phase without frames is written as {} and
            // not as null.
            nlohmann::json byFunction = nlohmann::json::object();
            std::printf("            GL calls per frame (mean):");
            for (int k : order) {
                const double mean =
                    d.Count() ? perFunction[static_cast<size_t>(k)] / static_cast<double>(d.Count()) : 0;
                // The order is descending, so the first small mean ends the list. 30 calls over
                // 1000 frames is 0.03, which would print as 0.0. The same cut applies to the JSON,
                // and with no frames the mean is 0 and the list stays empty.
                if (mean < 0.05) break;
                const char* name = eng::gl::GlFunctions::FunctionName(static_cast<eng::gl::GlFunctionId>(k));
                std::printf(" %s %.1f", name, mean);
                byFunction[name] = mean;
            }
            std::printf("\n");
            out["gl"][kPhaseNames[p]] = {{"frames", d.Count()},
                                         {"gl_calls_median", c.Median()},
                                         {"gl_calls_p99", c.Quantile(0.99)},
                                         {"gl_calls_max", c.Max()},
                                         {"gl_calls_mean_by_function", byFunction},
                                         {"writes_after_sampling_mean", w.Mean()},
                                         {"draws_median", d.Median()},
                                         {"draws_p99", d.Quantile(0.99)},
                                         {"draws_max", d.Max()},
                                         {"program_binds_median", b.Median()},
                                         {"program_binds_p99", b.Quantile(0.99)},
                                         {"passes_median", ps.Median()}};
        }
    }

    // Allocations while a finger traces or paints: every such frame, and the
    // steady ones (past the first half second of each stroke, after the first play).
    std::printf("heap allocations per frame:\n");
    for (int p : {kTracing, kPainting}) {
        uint64_t frames = 0, allocs = 0, steadyFrames = 0, steadyAllocs = 0, steadyFramesWith = 0;
        int runLength = 0;
        for (size_t i = 0; i < run.frames.size(); ++i) {
            const auto& f = run.frames[i];
            // Length of the current unbroken stretch of this phase; a frame of another phase
            // resets it to 0.
            runLength = f.phase == p ? runLength + 1 : 0;
            if (f.phase != p) continue;
            ++frames;
            allocs += f.allocations;
            // With 30 warm-up frames the 31st of a stretch is the first steady one, which matches
            // the collect hook asking for 30 finished frames before it. The first play has index 0
            // and is left out.
            if (runLength > kWarmFrames && run.play[i] > 0) {
                ++steadyFrames;
                steadyAllocs += f.allocations;
                steadyFramesWith += f.allocations > 0 ? 1 : 0;
            }
        }
        // With this environment variable set, lists the first twelve steady frames of the phase
        // that allocated. The test must stay the same as the one above, or the list will not match
        // the totals.
        if (std::getenv("SB_ALLOC_REPORT")) {
            int shown = 0, length = 0;
            for (size_t i = 0; i < run.frames.size() && shown < 12; ++i) {
                length = run.frames[i].phase == p ? length + 1 : 0;
                if (run.frames[i].phase == p && length > kWarmFrames && run.play[i] > 0 &&
                    run.frames[i].allocations > 0) {
                    // The index is the same as the frame column of the CSV, so a listed frame can
                    // be looked up there.
                    std::printf("    frame %zu: %llu allocations\n", i,
                                static_cast<unsigned long long>(run.frames[i].allocations));
                    ++shown;
                }
            }
        }
        // A phase that never occurred reports 0 instead of dividing by zero. The steady average
        // has the same guard, for instance when a single play leaves no steady frames.
        const double per = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
        const double steadyPer =
            steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0.0;
        std::printf(
            "  %-9s all %5llu frames: %.3f per frame; steady %5llu frames: %.3f per frame, %llu frames allocated\n",
            kPhaseNames[p], static_cast<unsigned long long>(frames), per, static_cast<unsigned long long>(steadyFrames),
            steadyPer, static_cast<unsigned long long>(steadyFramesWith));
        out["allocations"][kPhaseNames[p]] = {{"frames", frames},
                                              {"per_frame", per},
                                              {"steady_frames", steadyFrames},
                                              {"steady_per_frame", steadyPer},
                                              {"steady_frames_that_allocated", steadyFramesWith}};
    }
    if (!st.json.empty()) std::ofstream(st.json) << out.dump(1) << "\n";
    // Writes the frames of all plays in recorded order, including those outside tracing and
    // painting.
    if (!st.framesCsv.empty()) {
        std::ofstream csv(st.framesCsv);
        csv << "frame,started_s,frame_ms,swap_ms,phase,allocations,draws,passes,mesh_uploads,texture_uploads,gl_"
               "calls\n";
        for (size_t i = 0; i < run.frames.size(); ++i) {
            csv << i << ',' << run.frames[i].startedAt << ',' << run.frames[i].seconds * 1e3 << ','
                << (i < run.swaps.size() ? run.swaps[i] * 1e3 : 0.0) << ',' << kPhaseNames[run.frames[i].phase] << ','
                << run.frames[i].allocations;
            // Frames without GL counters get five empty fields, so a row has eleven columns like
            // the header. The swap column above holds 0 instead when no swap was timed.
            if (i < run.gl.size())
                csv << ',' << run.gl[i].draws << ',' << run.gl[i].passes << ',' << run.gl[i].meshUploads << ','
                    << run.gl[i].textureUploads << ',' << run.gl[i].glCalls;
            else csv << ",,,,,";
            csv << '\n';
        }
    }
    return 0;
}
