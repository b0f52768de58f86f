#pragma once

namespace eng {

class Engine;

// Fixed frame order; each stage runs once per Engine::Frame.
enum class FrameStage { Input, Update, Routines, Tweens, DelayedCalls, LateUpdate, Render, EndOfFrame };

// Where a system steps within a stage: lower first, creation order among
// equals. The engine's own have fixed places; systems from elsewhere step after.
enum class SystemOrder : int {
    Input = 100,  // this frame's touches and keys
    Events = 200, // the interface reads them
    Audio = 300,
    MainThreadQueue = 400, // work finished on other threads reaches the game
    Tweens = 500,
    Canvas = 600,
    Render = 700,
    Default = 1000,
};

// A subsystem that takes part in the frame (input, tweens, rendering...). The
// engine creates each kind once, on first request, and steps them in stage
// order, and within a stage in SystemOrder.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Read once, when the engine creates the system.
    virtual SystemOrder StepOrder() const { return SystemOrder::Default; }
    virtual void Step(FrameStage /*stage*/, Engine& /*engine*/) {}
    // Engine teardown, first step: before any object is destroyed (stop
    // anything that would call into components while they go).
    virtual void BeforeObjectsDestroyed(Engine& /*engine*/) {}
    // Engine teardown, last step: every object is gone; free what is left.
    virtual void Shutdown(Engine& /*engine*/) {}
};

} // namespace eng
