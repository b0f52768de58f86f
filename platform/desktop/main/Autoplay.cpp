/*
 * Plays a row of levels with the scripted player and reports how each one went. A hook run after
 * the player's frames takes the periodic pictures and passes the frame to the caller's present
 * function. The main loop plays a level, lets the win settle, takes its picture, prints a line and
 * presses on to the next level. A level that is lost or does not start ends the run with 1, while
 * a missing win picture is only reported.
 */
#include "Autoplay.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "game/autoplay/ScriptedPlayer.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/Screenshot.h"
#include <cstdio>
#include <filesystem>

// The index is padded to two digits so that the files sort in playing order up to 99: index 3 at
// level 12 gives win_03_level_12.png.
std::string Autoplay::PictureName(int index, int level) {
    char name[64];
    std::snprintf(name, sizeof name, "win_%02d_level_%d.png", index, level);
    return name;
}

int Autoplay::Run(eng::Engine& engine, const std::function<bool()>& present, const Settings& settings) {
    // A folder that already exists is no error here, so a run can be repeated into the same one.
    std::error_code ec;
    std::filesystem::create_directories(settings.outDir, ec);
    if (ec) {
        std::fprintf(stderr, "autoplay: cannot make the folder %s: %s\n", settings.outDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    eng::EngineHarness harness(engine, settings.frameTime);
    ScriptedPlayer player(harness);
    eng::RenderSystem& rs = engine.GetSystem<eng::RenderSystem>();
    int frame = 0;
    // The hook holds references to locals of Run(), so it must not be called after Run() returns.
    player.afterFrame = [&] {
        ++frame;
        // The first test also keeps a zero out of the modulo. With shotsEvery = 30, pictures are
        // taken at frames 30, 60, 90 and so on, counted across all levels.
        if (settings.shotsEvery > 0 && frame % settings.shotsEvery == 0) {
            eng::Screenshot shot;
            if (shot.Capture(rs.Backend(), nullptr, rs.ScreenWidth(), rs.ScreenHeight()))
                shot.WritePng(
                    (std::filesystem::path(settings.shotsDir) / eng::HeadlessRunner::ShotName(frame)).string(), true);
        }
        // The picture is taken before the frame is presented. Without a present function the
        // answer is always true; otherwise the caller's own answer goes back to the player.
        return !present || present();
    };
    bool warnedNoPictures = false;

    for (int i = 1; i <= settings.levels; ++i) {
        const ScriptedPlayer::LevelResult r = player.PlayLevel();
        if (!r.won) {
            // r.level is the game's level number, which differs from the counter i when play
            // starts at a later level.
            std::printf("level %d: not won after %d frames (%.1f s): %s\n", r.level, r.frames, r.seconds,
                        r.failure.c_str());
            return 1;
        }
        player.Idle(settings.winPause);
        std::string picture = "no picture";
        eng::Screenshot shot;
        if (shot.Capture(rs.Backend(), nullptr, rs.ScreenWidth(), rs.ScreenHeight())) {
            const std::string path = (std::filesystem::path(settings.outDir) / PictureName(i, r.level)).string();
            picture = shot.WritePng(path) ? path : "picture not written";
        } else if (!warnedNoPictures) {
            std::fprintf(stderr, "autoplay: this renderer cannot read pixels back; no pictures are written\n");
            warnedNoPictures = true;
        }
        std::printf("level %d: won in %d frames, %.1f s, %d areas, %s\n", r.level, r.frames, r.seconds, r.areas,
                    picture.c_str());
        // Output to a pipe or file is buffered in blocks; flushing lets a reader see each level as
        // it ends.
        std::fflush(stdout);
        // Next is pressed only between levels: with levels = 3 it happens after the first and
        // second, and the third win ends the run.
        if (i < settings.levels && !player.PressNext()) {
            std::printf("level %d: the next level did not start: %s\n", r.level, player.LastFailure().c_str());
            return 1;
        }
    }
    return 0;
}
