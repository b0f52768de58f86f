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
    // Called when the engine is about to destroy every object (shutdown).
    virtual void Shutdown(Engine& /*engine*/) {}
};

} // namespace eng
