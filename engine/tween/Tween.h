#pragma once
#include "engine/tween/Ease.h"
#include <cstdint>
#include <functional>

namespace eng {

class AnimationCurve;
class Object;

// How a looping tween starts each new loop: from its start value again, or by
// playing the previous loop backwards (there and back with two loops).
enum class LoopType { Restart, Yoyo };

// Handle on one running tween. Generation-checked: once the tween completed or was
// killed the handle reads inactive for good, even after its slot is reused, and
// every call on it does nothing. Setters return the handle so they chain:
//   Tween t = tweens.LocalMove(tr, {1, 2, 0}, 0.3f).SetEase(Ease::Linear).OnComplete([this] { Done(); });
// Options set in the frame a tween is created apply from its first step.
class Tween {
public:
    Tween() = default;

    // False once completed (also inside its own OnComplete) or killed.
    bool IsActive() const;
    // Stops the tween. complete=false leaves the value where it is and skips the
    // completion action; complete=true jumps to the final value and runs it. An
    // endless loop never completes: Kill(true) on one only stops it.
    void Kill(bool complete = false);
    // Forgets the tween without touching it.
    void Reset() { *this = Tween{}; }

    Tween& SetEase(Ease ease);
    // Eased fraction over normalised time 0..1 (the curve is copied). An empty
    // curve names no ease, so the default ease applies.
    Tween& SetEase(const AnimationCurve& curve);
    // Ignored once the tween has begun to play.
    Tween& SetDelay(float seconds);
    // Total number of plays; -1 loops forever. 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Real (unscaled) time instead of game time.
    Tween& SetUnscaledTime(bool unscaled = true);
    // Key for TweenSystem::KillAll.
    Tween& SetTarget(const void* target);
    // The tween stops silently (no completion) once this object is destroyed.
    Tween& SetLink(const Object* object);
    // Runs once after the final value is set.
    Tween& OnComplete(std::function<void()> action);
    // Runs after every step that changed the value.
    Tween& OnUpdate(std::function<void()> action);

    // Seconds played into the current loop (0 while delayed); 0 when inactive.
    float Elapsed() const;
    const void* Target() const;

    bool operator==(const Tween&) const = default;

private:
    friend class TweenSystem;
    Tween(uint32_t system_, uint32_t index_, uint32_t generation_)
        : system(system_), index(index_), generation(generation_) {}

    uint32_t system = 0;
    uint32_t index = 0;
    uint32_t generation = 0;
};

} // namespace eng
