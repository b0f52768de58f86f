// Times the game's triangulation and polyline simplification on the rings of
// the shipped levels and on synthetic rings of 16 to 1,024 points, and writes
// the rings so bench/triangulate/compare.sh can time Debian's mapbox-earcut
// and GEOS (through shapely) on exactly the same input.
//   bench_triangulate [--out DIR] [--content DIR]
// Writes DIR/rings.json and DIR/cpp.json and prints a table.
#include "area/Triangulate.h"
#include "engine/core/Log.h"
#include "engine/physics/LineUtility.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelController.h"
#include "outline/GameUtility.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

using eng::Vec2;
namespace fs = std::filesystem;

namespace {

// The tolerance the colour areas simplify their bounds with (level units).
constexpr float kTolerance = 1.0f;
constexpr float kRadius = 40.0f; // synthetic rings are level-sized

struct Ring {
    std::string name;
    std::string kind; // level, star, noisy
    std::vector<Vec2> points;
};

// Clockwise in a y-up frame: the angle decreases.
Ring Star(int n) {
    Ring r{"star-" + std::to_string(n), "star", {}};
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * M_PI * i / n;
        const double radius = i % 2 == 0 ? kRadius : kRadius * 0.45;
        r.points.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
    }
    return r;
}

Ring NoisyCircle(int n, unsigned seed) {
    std::mt19937 random(seed + static_cast<unsigned>(n));
    std::uniform_real_distribution<double> noise(-0.15, 0.15);
    Ring r{"noisy-" + std::to_string(n), "noisy", {}};
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * M_PI * i / n;
        const double radius = kRadius * (1.0 + noise(random));
        r.points.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
    }
    return r;
}

// Teeth pointing up, traced clockwise: up the left side, along the teeth,
// down the right side and back along the base. Four points a tooth.
Ring Comb(int n) {
    Ring r{"comb-" + std::to_string(n), "comb", {}};
    const int teeth = std::max(1, (n - 2) / 4);
    const float w = 2.0f * kRadius / static_cast<float>(2 * teeth);
    r.points.push_back({0, 0});
    for (int t = 0; t < teeth; ++t) {
        const float x = static_cast<float>(2 * t) * w;
        r.points.push_back({x, kRadius});
        r.points.push_back({x + w, kRadius});
        r.points.push_back({x + w, 0.1f * kRadius});
        r.points.push_back({x + 2 * w, 0.1f * kRadius});
    }
    r.points.back().y = kRadius;
    r.points.push_back({static_cast<float>(2 * teeth) * w, -0.1f * kRadius});
    r.points.push_back({0, -0.1f * kRadius});
    r.points.erase(r.points.begin());
    return r;
}

// The colour rings exactly as loading builds them: samples of each colour
// spline and of its child splines, without the closing sample.
std::vector<Ring> LevelRings(const std::string& catalogue) {
    std::vector<Ring> rings;
    const LevelCatalogueReader::Result cat = LevelCatalogueReader::ReadFile(catalogue);
    if (!cat.ok()) {
        std::fprintf(stderr, "bench_triangulate: %s\n", cat.error.c_str());
        return rings;
    }
    eng::Engine engine;
    for (size_t l = 0; l < cat.collection.levelTemplates.size(); ++l) {
        eng::GameObject* root = cat.collection.levelTemplates[l].Instantiate();
        auto* level = root->GetComponent<LevelController>();
        int index = 0;
        for (const auto& ref : level->colorSplines) {
            eng::Spline* spline = ref.Get();
            std::vector<eng::Spline*> splines{spline};
            for (size_t c = 0; c < spline->gameObject().ChildCount(); ++c)
                if (auto* child = spline->gameObject().GetChild(c)->GetComponent<eng::Spline>())
                    splines.push_back(child);
            for (eng::Spline* s : splines) {
                s->RebuildSamples();
                rings.push_back({cat.names[l] + "/" + s->gameObject().name + "#" + std::to_string(index++), "level",
                                 GameUtility::GetSampleVector2Positions(*s, false)});
            }
        }
        engine.DestroyImmediate(root);
    }
    return rings;
}

// Seconds per call in the fastest of seven batches of at least 5 ms each (the
// fastest is the one the machine disturbed least).
template <class F>
double TimePerCall(F&& call) {
    using Clock = std::chrono::steady_clock;
    long iterations = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (long i = 0; i < iterations; ++i) call();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s >= 0.005 || iterations >= (1L << 26)) break;
        iterations *= 2;
    }
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b) {
        const auto t0 = Clock::now();
        for (long i = 0; i < iterations; ++i) call();
        batches.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(iterations));
    }
    return *std::min_element(batches.begin(), batches.end());
}

} // namespace

int main(int argc, char** argv) {
    std::string outDir = "bench-triangulate";
    std::string content = std::string(SB_SOURCE_DIR) + "/content";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--out") outDir = argv[i + 1];
        else if (a == "--content") content = argv[i + 1];
    }
    eng::Log::SetQuiet(true);
    fs::create_directories(outDir);

    std::vector<Ring> rings = LevelRings(content + "/levels/catalogue.json");
    for (int n : {16, 32, 64, 128, 256, 300, 512, 1024}) {
        rings.push_back(Star(n));
        rings.push_back(NoisyCircle(n, 20251223u));
    }
    for (int n : {100, 500, 2000}) rings.push_back(Comb(n));

    nlohmann::json ringsJson = nlohmann::json::array();
    nlohmann::json results = nlohmann::json::array();
    std::printf("%-28s %6s %12s %10s %14s %9s %12s\n", "ring", "points", "triangulate", "triangles", "simplify(open)",
                "kept", "simplify(ring)");
    for (const Ring& r : rings) {
        nlohmann::json pts = nlohmann::json::array();
        for (const Vec2& p : r.points) pts.push_back({p.x, p.y});
        ringsJson.push_back({{"name", r.name}, {"kind", r.kind}, {"points", std::move(pts)}});

        std::vector<int32_t> triangles;
        triangles.reserve(r.points.size() * 3);
        const double tri = TimePerCall([&] {
            triangles.clear();
            Triangulate::Execute(r.points, triangles);
        });
        std::vector<Vec2> open, closed;
        open.reserve(r.points.size());
        closed.reserve(r.points.size() + 1);
        const double simp = TimePerCall([&] { eng::LineUtility::Simplify(r.points, kTolerance, open); });
        const double ring = TimePerCall([&] { eng::LineUtility::SimplifyClosed(r.points, kTolerance, closed); });
        const size_t n = r.points.size();
        const size_t made = triangles.size() / 3;
        std::printf("%-28s %6zu %10.2f us %4zu/%-5zu %11.2f us %9zu %9.2f us\n", r.name.c_str(), n, tri * 1e6, made,
                    n >= 3 ? n - 2 : 0, simp * 1e6, open.size(), ring * 1e6);
        results.push_back({{"name", r.name},
                           {"kind", r.kind},
                           {"points", n},
                           {"triangulate_us", tri * 1e6},
                           {"triangles", made},
                           {"simplify_us", simp * 1e6},
                           {"simplify_kept", open.size()},
                           {"simplify_ring_us", ring * 1e6},
                           {"simplify_ring_kept", closed.size()}});
    }
    std::ofstream(fs::path(outDir) / "rings.json") << ringsJson.dump() << "\n";
    std::ofstream(fs::path(outDir) / "cpp.json")
        << nlohmann::json{{"tolerance", kTolerance}, {"results", results}}.dump(1) << "\n";
    std::printf("rings and figures written to %s\n", outDir.c_str());
    return 0;
}
