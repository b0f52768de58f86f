// Level load cost per point on levels larger than any shipped one: the
// heaviest shipped level (outline samples plus colour ring points) tiled
// 1, 2, 4 and 8 times, its objects copied with renamed ids and moved apart
// (coverage and start points moved with them), so loading does the same work
// per copy and the cost per point shows how it grows with the level.
//   bench_level_points [--copies 1,2,4,8] [--repeats N] [--json FILE]
//   bench_level_points --count K [--repeats N]
// --count loads only the K-copy level, N times, and under callgrind
// (--collect-atstart=no) collects only inside those LoadLevel calls; it prints
// the points and loads so instructions per point follow (bench/levelpoints/
// instructions_per_point.sh). The levels are generated here, never shipped.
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
#include "player/UserData.h"
#include "presentation/LoadingController.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Defined just when the valgrind header is installed. Without it Collect does nothing and the
// bench still builds.
#define SB_CALLGRIND 1
#endif

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Fractional milliseconds from a to b.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Callgrind offers a toggle, not an on and off switch, so the last state is remembered here and a
// repeated call with the same value does nothing. The memory starts at off, which holds when
// callgrind is started with --collect-atstart=no; otherwise on and off would be swapped.
void Collect(bool on) {
#ifdef SB_CALLGRIND
    static bool collecting = false;
    // RUNNING_ON_VALGRIND is 0 in a normal run, so the toggle is skipped there.
    if (RUNNING_ON_VALGRIND && collecting != on) {
        CALLGRIND_TOGGLE_COLLECT;
        collecting = on;
    }
#else
    (void)on;
#endif
}

// Gives false while the scene, its script or its loading controller is still absent, so it can be
// polled from the first frame on.
bool Interactive(eng::Engine& engine) {
    PlayScene* scene = PlayScene::Find(engine);
    const Script* s = scene ? scene->script.Get() : nullptr;
    const LoadingController* loading = scene ? scene->loading.Get() : nullptr;
    return s && loading && !loading->IsLoading() && s->CanDraw() && s->CurrentDrawMode() == DrawMode::Line;
}

// Moves a point in place. It needs an array with at least two numbers; further elements stay as
// they are.
void Shift(json& p, float dx, float dy) {
    p[0] = p[0].get<double>() + dx;
    p[1] = p[1].get<double>() + dy;
}

// One copy of an object tree: ids get the copy's suffix, coverage and start
// points (world positions) move with the copy, and so do the top-level objects.
json CopyObject(const json& o, const std::string& suffix, float dx, float dy, bool top) {
    // Works on a full copy, so the source level stays unchanged and can be tiled again for the
    // next copy count.
    json c = o;
    if (c.contains("id")) c["id"] = c["id"].get<std::string>() + suffix;
    // Children are left out because they move with their parent; shifting them too would move them
    // twice. An object without a position counts as being at the origin, so with a shift of 110, 0
    // it ends up at 110, 0.
    if (top) {
        if (!c.contains("position")) c["position"] = json::array({0.0, 0.0});
        Shift(c["position"], dx, dy);
    }
    // Done at every depth, unlike the position, since these points do not follow the parent.
    if (c.contains("colorAreaPoints")) {
        json& a = c["colorAreaPoints"];
        if (a.contains("startPoint")) Shift(a["startPoint"], dx, dy);
        if (a.contains("points"))
            for (json& p : a["points"]) Shift(p, dx, dy);
    }
    if (c.contains("children"))
        for (json& child : c["children"]) child = CopyObject(child, suffix, dx, dy, false);
    return c;
}

// Keeps the level's other fields and rebuilds its objects and id lists, one round per copy. The
// result is text rather than a template, so that the reader's full cost can be timed on it.
std::string Tiled(const json& level, int copies) {
    json out = level;
    out["name"] = level.value("name", std::string("level")) + " x" + std::to_string(copies);
    out["objects"] = json::array();
    const char* lists[] = {"outlineSplines", "colorSplines", "decorOutlineSplines", "decorSpriteRenderers"};
    // A list the source lacks stays absent instead of turning up empty.
    for (const char* l : lists)
        if (out.contains(l)) out[l] = json::array();
    for (int k = 0; k < copies; ++k) {
        // Copy 0 keeps its ids, copy 1 turns "a" into "a~1". The lists below add the same suffix,
        // so each copy's entries refer to its own objects.
        const std::string suffix = k == 0 ? "" : "~" + std::to_string(k);
        // Lays the copies out in rows of four: copy 5 is in column 1 of row 1, so it moves by 110
        // and 130.
        const float dx = static_cast<float>(k % 4) * 110.0f, dy = static_cast<float>(k / 4) * 130.0f;
        for (const json& o : level["objects"]) out["objects"].push_back(CopyObject(o, suffix, dx, dy, true));
        for (const char* l : lists)
            if (level.contains(l))
                for (const json& id : level[l]) out[l].push_back(id.get<std::string>() + suffix);
    }
    return out.dump();
}

// Entries that are not positive numbers are dropped: "1,x,0,4" gives 1 and 4.
std::vector<int> ParseList(const std::string& s) {
    std::vector<int> v;
    std::stringstream ss(s);
    for (std::string item; std::getline(ss, item, ',');)
        if (const int n = std::atoi(item.c_str()); n > 0) v.push_back(n);
    return v;
}

} // namespace

// Finds the heaviest shipped level, tiles its JSON, times reading the tiled text, then times
// loading each result in a play scene that has the tiled levels in place of the shipped ones.
int main(int argc, char** argv) {
    int repeats = 7, count = 0;
    std::vector<int> copies = {1, 2, 4, 8};
    std::string jsonOut;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeats" && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
        else if (a == "--copies" && i + 1 < argc) copies = ParseList(argv[++i]);
        else if (a == "--count" && i + 1 < argc) count = std::max(1, std::atoi(argv[++i]));
        else if (a == "--json" && i + 1 < argc) jsonOut = argv[++i];
    }
    // Applied after parsing, so --count wins over --copies wherever it stands on the command line.
    if (count > 0) copies = {count};
    eng::Log::SetQuiet(true);

    // The heaviest shipped level, as the shipped catalogue lists it.
    const std::string content = GameSession::DefaultContentDir();
    const LevelCatalogueReader::Result list = LevelCatalogueReader::ReadFile(content + "/levels/catalogue.json", false);
    LevelCollection shipped;
    std::vector<std::string> files;
    // A file that does not read is skipped. Templates and file names are added together, so level
    // N of this collection is files[N - 1] even when the catalogue has gaps.
    for (const std::string& f : list.files) {
        LevelTemplateReader::Result r = LevelTemplateReader::ReadFile(f);
        if (!r.ok()) continue;
        shipped.levelTemplates.push_back(std::move(r.level));
        files.push_back(f);
    }
    if (files.empty()) {
        std::fprintf(stderr, "bench_level_points: no level reads\n");
        return 1;
    }
    // Held in a variable because heaviest refers into it and is still printed near the end.
    const std::vector<LevelWeight> shippedWeights = LevelWeight::Measure(shipped);
    const LevelWeight& heaviest = LevelWeight::Heaviest(shippedWeights);
    const std::string file = files[static_cast<size_t>(heaviest.level - 1)];
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The raw JSON is parsed again because tiling rewrites ids and positions in the source form,
    // not in the built template.
    const json level = json::parse(text.str());

    // The tiled levels, read as the game reads a level file (format, rules).
    auto levels = std::make_shared<LevelCollection>();
    std::vector<double> readMs;
    for (int k : copies) {
        const std::string tiled = Tiled(level, k);
        const std::string name = "tiled-" + std::to_string(k) + ".json";
        const std::string dir = std::filesystem::path(file).parent_path().string();
        std::vector<double> t;
        LevelTemplateReader::Result r;
        // With --count the loads are what matters, so the text is read once.
        for (int i = 0; i < (count > 0 ? 1 : repeats); ++i) {
            const auto t0 = Clock::now();
            r = LevelTemplateReader::ReadText(tiled, name, dir);
            t.push_back(Ms(t0, Clock::now()));
        }
        if (!r.ok()) {
            std::fprintf(stderr, "bench_level_points: %s\n", r.error.c_str());
            return 1;
        }
        readMs.push_back(FrameStats(t).Median());
        // Levels, read times and copies grow in step; the table relies on the shared index.
        levels->levelTemplates.push_back(std::move(r.level));
    }
    const std::vector<LevelWeight> weights = LevelWeight::Measure(*levels);

    eng::Engine engine;
    engine.GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
    eng::EngineHarness harness(engine);
    GameSession::Options options;
    options.startServices = false;
    PlayScene::Settings settings;
    std::string error;
    if (!GameSession::Prepare(options, settings, error)) {
        std::fprintf(stderr, "bench_level_points: %s\n", error.c_str());
        return 1;
    }
    // Set after Prepare has filled the settings and before Register passes them on, so the scene
    // plays the tiled levels.
    settings.levels = levels;
    PlayScene::Register(engine, settings);
    if (!harness.RunUntil([&] { return Interactive(engine); }, 60.0f)) {
        std::fprintf(stderr, "bench_level_points: the play scene did not start\n");
        return 1;
    }
    Script* script = PlayScene::Find(engine)->script.Get();

    std::printf("heaviest shipped level: %d \"%s\", %d points\n", heaviest.level, heaviest.name.c_str(),
                heaviest.Total());
    std::printf("%-7s %8s %6s %9s %9s %11s %10s %12s\n", "copies", "points", "areas", "read ms", "load ms",
                "load us/pt", "next frame", "read us/pt");
    json out = json::array();
    for (size_t i = 0; i < weights.size(); ++i) {
        const LevelWeight& w = weights[i];
        std::vector<double> load, next;
        for (int r = 0; r < repeats; ++r) {
            // The old level's routines, objects and end-of-frame destruction are dealt with before
            // the clock and the collection start, so neither includes teardown.
            script->StopAllRoutines();
            script->ClearLevel();
            harness.Step(); // end-of-frame destruction of the old level
            UserData::current->level = w.level;
            const auto t0 = Clock::now();
            // The two calls sit tight around LoadLevel, which keeps the following frame out of the
            // instruction count. Without --count collection stays off.
            Collect(count > 0);
            script->LoadLevel();
            Collect(false);
            const auto t1 = Clock::now();
            harness.Step();
            load.push_back(Ms(t0, t1));
            next.push_back(Ms(t1, Clock::now()));
        }
        const double l = FrameStats(load).Median(), n = FrameStats(next).Median();
        // Milliseconds to microseconds per point: 2 ms for 4000 points is 0.5. A figure that stays
        // flat as copies grow means linear cost; a rising one means that loading grows faster than
        // the level.
        const double perPoint = l * 1000.0 / w.Total(), readPerPoint = readMs[i] * 1000.0 / w.Total();
        std::printf("%-7d %8d %6d %9.3f %9.3f %11.3f %10.3f %12.3f\n", copies[i], w.Total(), w.areas, readMs[i], l,
                    perPoint, n, readPerPoint);
        out.push_back({{"copies", copies[i]},
                       {"points", w.Total()},
                       {"areas", w.areas},
                       {"read_ms", readMs[i]},
                       {"load_ms", l},
                       {"load_us_per_point", perPoint},
                       {"next_frame_ms", n}});
    }
    // There is one level in this mode, so front() is it. Instructions per point are the collected
    // total divided by loads times points: 7 loads of 4000 points divide by 28000.
    if (count > 0) std::printf("counted loads: %d of %d points each\n", repeats, weights.front().Total());
    if (!jsonOut.empty()) std::ofstream(jsonOut) << out.dump(1) << "\n";
    return 0;
}
