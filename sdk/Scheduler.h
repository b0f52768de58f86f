#pragma once
#include "engine/scene/EngineSystem.h"
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace sdk {

// Delivers the stand-ins' completions on the main thread, at the start of the
// first frame whose real time has reached the due time. Even a zero delay waits
// for the next frame, so a completion never runs inside the call that asked for it.
class Scheduler final : public eng::EngineSystem {
public:
    explicit Scheduler(eng::Engine& engine);

    // Runs fn after the given seconds of real time in the current engine. With
    // no engine on this thread the call goes to the main-thread queue instead.
    static void After(double seconds, std::function<void()> fn);

    void Step(eng::FrameStage stage, eng::Engine& engine) override;
    size_t PendingCount() const { return entries.size(); }

private:
    struct Entry {
        double due = 0.0;
        uint64_t order = 0;
        std::function<void()> fn;
    };

    void Add(double due, std::function<void()> fn);

    std::vector<Entry> entries;
    std::vector<Entry> running;
    uint64_t nextOrder = 0;
    double earliest = std::numeric_limits<double>::infinity();
};

} // namespace sdk
