#pragma once
#include <string>
#include <vector>

namespace eng {

// What the desktop program was asked to do, from its command line.
struct DesktopOptions {
    int width = 540; // window points (portrait by default)
    int height = 960;
    bool headless = false;               // offscreen rendering, fixed frame time
    int frames = -1;                     // frames to run; -1 = until the window closes (headless: 1)
    float fixedDeltaTime = 1.0f / 60.0f; // headless frame time
    std::string screenshot;              // PNG of the last frame
    int shotsEvery = 0;                  // a PNG every N frames into shotsDir
    std::string shotsDir;
    bool demo = false;
    bool gallery = false; // the widget gallery in place of the game
    bool audio = true;
    bool help = false;

    // Frames a run lasts (headless defaults to one).
    int FramesToRun() const { return frames > 0 ? frames : (headless ? 1 : -1); }

    // Reads argv[1..]. False, with the reason in `error`, on an unknown option
    // or a missing or out-of-range value.
    static bool Parse(const std::vector<std::string>& args, DesktopOptions& out, std::string& error);
    static bool Parse(int argc, char** argv, DesktopOptions& out, std::string& error);
    static std::string Usage(const std::string& program);
};

} // namespace eng
