#pragma once
#include "engine/scene/EngineSystem.h"
#include <cstddef>
#include <functional>

namespace eng {

// Hands work from other threads to the main thread. Post from any thread; the
// queue is drained on the main thread at FrameStage::Input of every frame of an
// engine that has this system (the platform asks for it at start with
// engine.GetSystem<MainThreadQueue>()). Calls run in the order they were
// posted; a call posted while draining runs on the next frame. A call that
// throws is logged and the rest still run. Draining an empty queue allocates
// nothing.
class MainThreadQueue final : public EngineSystem {
public:
    explicit MainThreadQueue(Engine& engine);

    static void Post(std::function<void()> fn);
    // Runs what was posted so far; returns how many ran. Main thread only.
    static size_t Drain();
    static size_t PendingCount();
    // Drops everything pending (tests, shutdown).
    static void Clear();

    SystemOrder StepOrder() const override { return SystemOrder::MainThreadQueue; }
    void Step(FrameStage stage, Engine& engine) override;
};

} // namespace eng
