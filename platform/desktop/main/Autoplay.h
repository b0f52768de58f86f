#pragma once
#include <functional>
#include <string>

namespace eng {
class Engine;
}

// The scripted player through a number of levels from start-up: a PNG of each
// win and a one-line summary per level on stdout.
class Autoplay {
public:
    struct Settings {
        int levels = 1;
        std::string outDir = "autoplay";
        float frameTime = 1.0f / 60.0f;
        int shotsEvery = 0; // and a PNG every N frames into shotsDir
        std::string shotsDir;
        float winPause = 2.7f; // seconds between the win and its picture: the win panel has come in whole
    };

    // Returns the process exit code: 0 when every level was won.
    static int Run(eng::Engine& engine, const std::function<bool()>& present, const Settings& settings);
    static std::string PictureName(int index, int level);
};
