/*
 * Runs an engine frame by frame and feeds it scripted touches. Touch calls only queue events on
 * Input, and a Step is needed before the game sees them; Drag and Tap do their own stepping. The
 * finger table records which ids are down and where, so that a move or lift of an absent finger is
 * caught here. Timed runs turn seconds into whole frames through FramesFor.
 */
#include "engine/harness/EngineHarness.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenSystem.h"
#include <cmath>

namespace eng {

namespace {
// Takes the first segment that reaches the distance; the last one takes whatever lies beyond. With
// points (0,0), (10,0), (10,30) the cumulative lengths are 0, 10, 40, so distance 25 is halfway
// along the second segment, at (10,15). A segment of no length yields its end point, and a single
// point yields itself.
Vec2 PointAlong(const std::vector<Vec2>& path, const std::vector<float>& cumulative, float distance) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (distance > cumulative[i] && i + 1 < path.size()) continue;
        const float seg = cumulative[i] - cumulative[i - 1];
        const float f = seg > 0.0f ? (distance - cumulative[i - 1]) / seg : 1.0f;
        return Vec2::Lerp(path[i - 1], path[i], f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f));
    }
    return path.back();
}
} // namespace

// Ownership is taken after the other constructor has run, so owned stays empty for an engine
// passed in by the caller.
EngineHarness::EngineHarness(float frameTime) : EngineHarness(*new Engine(), frameTime) { owned.reset(engine); }

EngineHarness::EngineHarness(Engine& e, float frameTime_)
    : frameTime(frameTime_ > 0.0f ? frameTime_ : kDefaultFrameTime), engine(&e), input(&e.GetSystem<Input>()),
      tweens(&e.GetSystem<TweenSystem>()) {}

void EngineHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine->Frame(frameTime, frameTime);
        // Adds the game time the engine reports for the frame, not frameTime itself.
        elapsed += static_cast<double>(engine->time.deltaTime);
    }
}

int EngineHarness::FramesFor(float seconds) const {
    if (seconds <= 0.0f) return 0;
    // A hair of slack so 0.5 s at 1/60 is 30 frames, not 31.
    return std::max(1, static_cast<int>(std::ceil(seconds / frameTime - 1e-3f)));
}

void EngineHarness::RunSeconds(float seconds) { Step(FramesFor(seconds)); }

// Over n frames the predicate runs up to n + 1 times, so it should have no side effects that count
// on one call a frame. With no time allowed it is still checked once.
bool EngineHarness::RunUntil(const std::function<bool()>& predicate, float maxSeconds) {
    const int frames = FramesFor(maxSeconds);
    for (int i = 0; i < frames; ++i) {
        if (predicate()) return true;
        Step();
    }
    return predicate();
}

EngineHarness::Finger* EngineHarness::FindFinger(int fingerId) {
    for (Finger& f : fingers)
        if (f.id == fingerId) return &f;
    return nullptr;
}

const EngineHarness::Finger* EngineHarness::FindFinger(int fingerId) const {
    for (const Finger& f : fingers)
        if (f.id == fingerId) return &f;
    return nullptr;
}

bool EngineHarness::IsDown(int fingerId) const { return FindFinger(fingerId) != nullptr; }

void EngineHarness::TouchDown(int fingerId, Vec2 position) {
    Finger* f = FindFinger(fingerId);
    // Id -1 marks a free slot. A finger that is already down reuses its own slot and queues
    // another Down.
    if (!f) f = FindFinger(-1);
    if (!f) {
        Log::Error("EngineHarness: too many fingers down");
        return;
    }
    f->id = fingerId;
    f->position = position;
    input->QueueTouch(fingerId, TouchEvent::Down, position);
}

void EngineHarness::TouchMove(int fingerId, Vec2 position) {
    Finger* f = FindFinger(fingerId);
    if (!f) {
        Log::Error("EngineHarness: TouchMove of a finger that is not down");
        return;
    }
    f->position = position;
    input->QueueTouch(fingerId, TouchEvent::Move, position);
}

void EngineHarness::TouchUp(int fingerId) {
    if (const Finger* f = FindFinger(fingerId)) TouchUp(fingerId, f->position);
}

void EngineHarness::TouchUp(int fingerId, Vec2 position) {
    Finger* f = FindFinger(fingerId);
    if (!f) {
        Log::Error("EngineHarness: TouchUp of a finger that is not down");
        return;
    }
    // The slot is free at once, though the game sees the lift only in a later frame.
    f->id = -1;
    input->QueueTouch(fingerId, TouchEvent::Up, position);
}

void EngineHarness::TouchCancel(int fingerId) {
    Finger* f = FindFinger(fingerId);
    // Cancelling a finger that isn't down is quietly ignored, unlike a move, or a lift with a
    // position.
    if (!f) return;
    f->id = -1;
    input->QueueTouch(fingerId, TouchEvent::Cancel, f->position);
}

void EngineHarness::Drag(int fingerId, const std::vector<Vec2>& path, float seconds, bool release) {
    if (path.empty()) return;
    std::vector<float> cumulative(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); ++i) cumulative[i] = cumulative[i - 1] + Vec2::Distance(path[i - 1], path[i]);
    const float length = cumulative.back();

    TouchDown(fingerId, path.front());
    Step();
    // At least one move is made, even for zero seconds. A length of 40 over 4 frames gives moves
    // to 10, 20, 30 and 40, so the last lands on the path's end.
    const int frames = std::max(1, FramesFor(seconds));
    for (int k = 1; k <= frames; ++k) {
        TouchMove(fingerId, PointAlong(path, cumulative, length * static_cast<float>(k) / static_cast<float>(frames)));
        Step();
    }
    if (release) {
        TouchUp(fingerId, path.back());
        Step();
    }
}

void EngineHarness::Tap(Vec2 position, int fingerId) {
    TouchDown(fingerId, position);
    // The step between the two lets the game see the touch begin before it ends.
    Step();
    TouchUp(fingerId, position);
    Step();
}

} // namespace eng
