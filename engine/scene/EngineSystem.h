#pragma once

namespace eng {

class Engine;

// Fixed frame order; each stage runs once per Engine::Frame.
enum class FrameStage { Input, Update, Routines, Tweens, DelayedCalls, LateUpdate, Render, EndOfFrame };

// A subsystem that takes part in the frame (input, tweens, rendering...). The
// engine creates each kind once, on first request, and steps them in stage order.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void Step(FrameStage /*stage*/, Engine& /*engine*/) {}
    // Engine teardown, first step: before any object is destroyed (stop
    // anything that would call into components while they go).
    virtual void BeforeObjectsDestroyed(Engine& /*engine*/) {}
    // Engine teardown, last step: every object is gone; free what is left.
    virtual void Shutdown(Engine& /*engine*/) {}
};

} // namespace eng
