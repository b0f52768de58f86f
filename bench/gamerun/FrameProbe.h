#pragma once
#include "engine/scene/EngineSystem.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Times each engine frame and counts the heap allocations made in it, from
// its input stage to its end-of-frame stage. Ask for it before the other
// systems so its input step runs first. `phase` labels each frame when it ends.
class FrameProbe final : public eng::EngineSystem {
public:
    struct Frame {
        double seconds = 0.0;
        double startedAt = 0.0; // seconds since the probe was made
        uint64_t allocations = 0;
        int phase = 0;
    };

    explicit FrameProbe(eng::Engine&);

    std::function<int()> phase;
    bool recording = true;
    std::vector<Frame> frames;
    // Under callgrind (started with --collect-atstart=no), a frame for which
    // collect() says yes at its input stage is counted, to its end-of-frame
    // stage; collectedPhases holds the phase each counted frame ended in.
    std::function<bool()> collect;
    std::vector<int> collectedPhases;
    static bool UnderCallgrind();

    void Step(eng::FrameStage stage, eng::Engine& engine) override;

    // For finding what allocates: with SB_WATCH_FRAME=<index> set, frame
    // <index> runs between WatchBegin and WatchEnd, two calls a debugger can
    // break on (break on malloc between them).
    static void WatchBegin();
    static void WatchEnd();

private:
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point start{};
    uint64_t startAllocations = 0;
    bool inFrame = false;
    long watchFrame = -1;
    bool watching = false;
    bool collecting = false;
};
