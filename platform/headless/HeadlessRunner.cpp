/*
 * Steps the engine one frame at a time and saves chosen frames as pictures. Run advances a frame,
 * then has Capture read the screen into a Screenshot and write it as a PNG. The present hook comes
 * last in the loop, so pixels are read before it can swap buffers.
 */
#include "platform/headless/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "platform/headless/Screenshot.h"
#include <cstdio>
#include <filesystem>

namespace eng {

std::string HeadlessRunner::ShotName(int frame) {
    char name[32];
    std::snprintf(name, sizeof(name), "frame_%06d.png", frame);
    return name;
}

bool HeadlessRunner::Capture(const std::string& path, bool fast) {
    RenderSystem& rs = engine.GetSystem<RenderSystem>();
    Screenshot shot;
    if (!shot.Capture(rs.Backend(), nullptr, rs.ScreenWidth(), rs.ScreenHeight())) {
        if (!warned) Log::Warning(std::string("No pictures: the ") + rs.Backend().Name() + " renderer has no pixels");
        warned = true;
        return false;
    }
    if (!shot.WritePng(path, fast)) return false;
    ++written;
    return true;
}

int HeadlessRunner::Run(const Settings& s) {
    int frame = 0;
    while (frame < s.frames && !engine.QuitRequested() && !(stop && stop())) {
        engine.Frame(s.frameTime);
        ++frame;
        // Testing for a positive interval first keeps the modulo from dividing by zero. With
        // shotsEvery 50 and 120 frames, pictures follow frames 50 and 100.
        if (s.shotsEvery > 0 && frame % s.shotsEvery == 0)
            Capture((std::filesystem::path(s.shotsDir) / ShotName(frame)).string(), true);
        if (!s.screenshot.empty() && (frame == s.frames || engine.QuitRequested())) {
            if (Capture(s.screenshot, false))
                Log::Info("Screenshot of frame " + std::to_string(frame) + ": " + s.screenshot);
        }
        if (present) present();
    }
    return frame;
}

} // namespace eng
