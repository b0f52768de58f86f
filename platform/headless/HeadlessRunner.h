#pragma once
#include <functional>
#include <string>

namespace eng {

class Engine;

// Steps an engine with a fixed frame time and writes PNGs of chosen frames
// (the screen as the render system last drew it). With a backend that cannot
// read pixels the frames still run, and the log says once that no pictures
// were written.
class HeadlessRunner {
public:
    struct Settings {
        int frames = 1;
        float frameTime = 1.0f / 60.0f;
        std::string screenshot; // PNG of the last frame
        int shotsEvery = 0;     // and one every N frames
        std::string shotsDir;
    };

    explicit HeadlessRunner(Engine& engine) : engine(engine) {}

    // Called after each frame and its pictures (swapping buffers, say).
    std::function<void()> present;
    // Asked before each frame; true ends the run early (a quit signal).
    std::function<bool()> stop;

    // Runs until the frames are done, the engine asks to quit or stop says so; returns the
    // frames run. The pictures written are counted in PicturesWritten().
    int Run(const Settings& settings);
    int PicturesWritten() const { return written; }

    // "frame_000120.png" for frame 120.
    static std::string ShotName(int frame);

private:
    bool Capture(const std::string& path, bool fast);

    Engine& engine;
    int written = 0;
    bool warned = false;
};

} // namespace eng
