// Soak: the scripted player plays level after level (moving on through the
// win panel's next button, advertisements and all, as --autoplay does) while
// the process's resident memory and the live counts of engine objects, meshes,
// textures, render targets and GL objects are sampled after every win.
//   bench_soak [--levels N] [--backend gl|null] [--csv FILE] [--deployment FILE]
// Prints one CSV line per level and a summary per pass through the catalogue;
// scripts/soak.sh judges the figures.
#include "bench/gamerun/GameSession.h"
#include "bench/gamerun/ProcessMemory.h"
#include "engine/core/Log.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "game/PlayScene.h"
#include "game/autoplay/ScriptedPlayer.h"
#include "game/level/LevelCollection.h"
#include "platform/desktop/DesktopOptions.h"
#include "platform/desktop/RunDesktop.h"
#include "player/UserData.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One measured win, and also the accumulator for the per-pass maxima in main. The GL counts start
// at -1 so that a run without the GL backend is distinguishable from one holding zero objects.
struct Sample {
    int index = 0; // levels played so far
    int level = 0;
    int position = 0; // 1-based place in the catalogue (levels repeat after its end)
    int frames = 0;
    int64_t rss = 0;
    ProcessMemory::Heap heap;
    size_t objects = 0, components = 0, meshes = 0, textures = 0, targets = 0, pooled = 0, renderers = 0;
    long glMeshes = -1, glTextures = -1;
};

Sample Take(eng::Engine& engine, int index, int level, int catalogueSize, int frames) {
    Sample s;
    s.index = index;
    s.level = level;
    // Maps an ever-rising level number back onto the catalogue: with 40 levels listed, level 40
    // gives 39 % 40 + 1 = 40 and level 41 gives 40 % 40 + 1 = 1. The size test avoids a modulo by
    // zero.
    s.position = catalogueSize > 0 ? (level - 1) % catalogueSize + 1 : level;
    s.frames = frames;
    s.rss = ProcessMemory::Resident();
    s.heap = ProcessMemory::CHeap();
    s.objects = eng::Object::LiveCount();
    s.components = engine.ComponentCount();
    s.meshes = eng::Mesh::LiveCount();
    s.textures = eng::Texture::LiveCount();
    s.targets = eng::RenderTexture::CreatedCount();
    auto& rs = engine.GetSystem<eng::RenderSystem>();
    s.pooled = rs.PooledCount();
    s.renderers = rs.RendererCount();
    // The cast yields null for any other backend, which leaves both GL counts at -1.
    if (auto* gl = dynamic_cast<eng::GlRenderBackend*>(&rs.Backend())) {
        s.glMeshes = static_cast<long>(gl->MeshCount());
        s.glTextures = static_cast<long>(gl->TextureCount());
    }
    return s;
}

// The argument order has to match the column names in kHeader; a new field must be added to both.
void Print(std::FILE* f, const Sample& s) {
    std::fprintf(f, "%d,%d,%d,%d,%lld,%lld,%lld,%zu,%zu,%zu,%zu,%zu,%zu,%zu,%ld,%ld\n", s.index, s.level, s.position,
                 s.frames, static_cast<long long>(s.rss), static_cast<long long>(s.heap.inUse),
                 static_cast<long long>(s.heap.heldFree), s.objects, s.components, s.meshes, s.textures, s.targets,
                 s.pooled, s.renderers, s.glMeshes, s.glTextures);
    // Flushed per row, so the levels already played stay on record if the process dies during a
    // long run.
    std::fflush(f);
}

constexpr const char* kHeader = "index,level,position,frames,rss_bytes,heap_in_use_bytes,heap_free_bytes,objects,"
                                "components,meshes,textures,render_targets,pooled_targets,renderers,gl_meshes,"
                                "gl_textures\n";

} // namespace

int main(int argc, char** argv) {
    int levels = 500;
    std::string backend = "gl", csv, deployment;
    // Arguments are read as flag and value pairs. A last flag without a value is ignored, and an
    // unknown flag is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        // atoi gives 0 for text that is not a number, so such input ends up as one level.
        if (a == "--levels") levels = std::max(1, std::atoi(v.c_str()));
        else if (a == "--backend") backend = v;
        else if (a == "--csv") csv = v;
        else if (a == "--deployment") deployment = v;
    }
    eng::Log::SetQuiet(true);
    std::FILE* out = csv.empty() ? stdout : std::fopen(csv.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "bench_soak: cannot write %s\n", csv.c_str());
        return 1;
    }
    std::fputs(kHeader, out);

    GameSession::Options options;
    options.deployment = deployment;
    // The process id in the name gives simultaneous runs separate records; the directory is
    // removed once play is over.
    options.recordsDir =
        (std::filesystem::temp_directory_path() / ("bench-soak-" + std::to_string(::getpid()))).string();
    std::string error;
    // Shared by reference between the two lambdas: setup fills it in, and play reads it for each
    // sample, so setup has to run first.
    int catalogueSize = 0;
    std::vector<Sample> samples;
    // Plays the levels in turn and returns the process's exit code. A failure stops the run at
    // once, but samples taken before it remain in the vector and are still summarised.
    auto play = [&](eng::Engine& engine, const std::function<bool()>& present) {
        eng::EngineHarness harness(engine);
        ScriptedPlayer player(harness);
        // An empty function, as the null backend passes, leaves the player's own hook untouched.
        if (present) player.afterFrame = present;
        for (int i = 1; i <= levels; ++i) {
            const ScriptedPlayer::LevelResult r = player.PlayLevel();
            if (!r.won) {
                std::fprintf(stderr, "bench_soak: level %d not won: %s\n", r.level, r.failure.c_str());
                return 1;
            }
            samples.push_back(Take(engine, i, r.level, catalogueSize, r.frames));
            Print(out, samples.back());
            // No next level is started after the last one, so a run of N levels needs only N - 1
            // presses.
            if (i < levels && !player.PressNext()) {
                std::fprintf(stderr, "bench_soak: the level after %d did not start: %s\n", r.level,
                             player.LastFailure().c_str());
                return 1;
            }
        }
        return 0;
    };
    int rc = 0;
    auto setup = [&](eng::Engine& engine) {
        PlayScene::Settings settings;
        if (!GameSession::Prepare(options, settings, error)) {
            std::fprintf(stderr, "bench_soak: %s\n", error.c_str());
            return false;
        }
        catalogueSize = static_cast<int>(settings.levels->ListedCount());
        PlayScene::Register(engine, settings);
        return true;
    };
    if (backend == "gl") {
        eng::DesktopOptions desktop;
        desktop.headless = true;
        desktop.width = 720;
        desktop.height = 1280;
        desktop.audio = false;
        // The first callback's lambda returns nothing, so the outcome of setup travels to the
        // second one through this flag; a failed setup then ends with 1 instead of playing.
        bool ok = true;
        rc = eng::RunDesktop(
            desktop, [&](eng::Engine& engine) { ok = setup(engine); },
            [&](eng::Engine& engine, const std::function<bool()>& present) { return ok ? play(engine, present) : 1; });
    } else {
        eng::Engine engine;
        engine.GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
        // Without a window there is no frame to present, hence the empty function.
        rc = setup(engine) ? play(engine, {}) : 1;
    }
    std::filesystem::remove_all(options.recordsDir);
    if (out != stdout) std::fclose(out);

    // Per pass through the catalogue: the highest figures of the pass.
    std::fprintf(stderr, "pass  levels  rss_max_MB  objects_max  meshes_max  textures_max  targets_max  gl_meshes_max  "
                         "gl_textures_max\n");
    // At least 1, because it is both the loop's step and a divisor below.
    const int pass = std::max(catalogueSize, 1);
    // Passes are cut by the number of samples, not by position. With 500 samples and 120 levels
    // listed, there are four passes of 120 and a last one of 20.
    for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(pass)) {
        const size_t end = std::min(samples.size(), start + static_cast<size_t>(pass));
        // Starts from the defaults, so the GL maxima remain -1 when no sample carried a GL figure.
        Sample m;
        for (size_t i = start; i < end; ++i) {
            const Sample& s = samples[i];
            m.rss = std::max(m.rss, s.rss);
            m.objects = std::max(m.objects, s.objects);
            m.meshes = std::max(m.meshes, s.meshes);
            m.textures = std::max(m.textures, s.textures);
            m.targets = std::max(m.targets, s.targets);
            m.glMeshes = std::max(m.glMeshes, s.glMeshes);
            m.glTextures = std::max(m.glTextures, s.glTextures);
        }
        std::fprintf(stderr, "%4zu  %6zu  %10.2f  %11zu  %10zu  %12zu  %11zu  %13ld  %15ld\n",
                     start / static_cast<size_t>(pass) + 1, end - start, static_cast<double>(m.rss) / 1048576.0,
                     m.objects, m.meshes, m.textures, m.targets, m.glMeshes, m.glTextures);
    }
    std::fprintf(stderr, "peak resident memory: %.1f MB\n",
                 static_cast<double>(ProcessMemory::PeakResident()) / 1048576.0);
    // The summary is printed for failed runs too; only this code tells the caller that a level was
    // not won or setup failed.
    return rc;
}
