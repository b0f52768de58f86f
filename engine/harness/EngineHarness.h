#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Engine.h"
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Input;
class TweenSystem;

// Drives an Engine with a fixed frame time and scripted touches, for scene tests
// and headless autoplay. Game and real time both advance by the frame time, so a
// run repeats exactly. Touch positions are screen pixels, origin bottom-left.
// A finger put down stays down across frames (Stationary) until TouchUp.
class EngineHarness {
public:
    static constexpr float kDefaultFrameTime = 1.0f / 60.0f;

    // Drives an engine it owns.
    explicit EngineHarness(float frameTime = kDefaultFrameTime);
    // Drives an engine owned elsewhere.
    explicit EngineHarness(Engine& engine, float frameTime = kDefaultFrameTime);
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    Engine& GetEngine() { return *engine; }
    Input& GetInput() { return *input; }
    TweenSystem& Tweens() { return *tweens; }

    float frameTime;

    // --- time ---
    void Step(int frames = 1);
    // Enough frames to cover the seconds (at least one for any positive time).
    void RunSeconds(float seconds);
    // Checks the predicate before every frame, stepping until it holds or the
    // seconds run out; returns whether it held (checked once more at the end).
    bool RunUntil(const std::function<bool()>& predicate, float maxSeconds);
    // Frames needed for the seconds at this frame time.
    int FramesFor(float seconds) const;
    // Game seconds since the harness started stepping.
    double Elapsed() const { return elapsed; }

    // --- touches, seen by the game from the next frame on ---
    void TouchDown(int fingerId, Vec2 position);
    void TouchMove(int fingerId, Vec2 position);
    // Lifts at the finger's last position.
    void TouchUp(int fingerId);
    void TouchUp(int fingerId, Vec2 position);
    void TouchCancel(int fingerId);
    bool IsDown(int fingerId) const;
    // Down at the path's first point (one frame), along the path at an even speed
    // over the seconds (one move a frame), then lifted at its end unless release is false.
    void Drag(int fingerId, const std::vector<Vec2>& path, float seconds, bool release = true);
    // Down for one frame, then up for one frame.
    void Tap(Vec2 position, int fingerId = 0);

private:
    struct Finger {
        int id = -1;
        Vec2 position{};
    };
    Finger* FindFinger(int fingerId);
    const Finger* FindFinger(int fingerId) const;

    std::unique_ptr<Engine> owned;
    Engine* engine;
    Input* input;
    TweenSystem* tweens;
    std::array<Finger, 10> fingers{};
    double elapsed = 0.0;
};

} // namespace eng
