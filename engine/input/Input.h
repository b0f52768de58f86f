#pragma once
#include "engine/core/Vec2.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/scene/EngineSystem.h"
#include <array>
#include <cstdint>
#include <vector>

namespace eng {

class Engine;

// What the platform saw happen to a finger.
enum class TouchEvent { Down, Move, Up, Cancel };

// Touches and keys, turned from the platform's queued events into this frame's
// state at FrameStage::Input. The platform feeds the mouse as finger 0 (button
// down, drag, up) so game code sees one kind of input everywhere. Positions are
// pixels with the origin at the bottom-left, y up (FromTopLeft converts a window
// position). All calls come from the main thread; nothing allocates per frame.
//
// Per finger: Began for the frame it came down, then Moved or Stationary, then
// Ended (or Canceled) for one frame, then it is gone. Events that arrive faster
// than frames keep their order: a finger that comes down and goes up between two
// frames still shows Began, then Ended on the next frame.
class Input final : public EngineSystem {
public:
    static constexpr int kMaxTouches = 10;

    explicit Input(Engine& engine);

    // The input of the engine current on this thread.
    static Input& Get();

    SystemOrder StepOrder() const override { return SystemOrder::Input; }
    void Step(FrameStage stage, Engine& engine) override;

    // --- platform side ---
    void QueueTouch(int fingerId, TouchEvent event, Vec2 position);
    void QueueKey(KeyCode key, bool down);
    // Cancels every finger on the screen (the app lost focus or was paused).
    void CancelAllTouches();
    static Vec2 FromTopLeft(Vec2 windowPosition, float screenHeight) {
        return {windowPosition.x, screenHeight - windowPosition.y};
    }

    // --- game side ---
    int TouchCount() const { return touchCount; }
    // The touch at index (0 is the oldest finger); an empty touch, reported in the
    // log, when index is out of range.
    Touch GetTouch(int index) const;
    // The touch of a finger this frame, or nullptr.
    const Touch* FindTouch(int fingerId) const;
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;

private:
    struct QueuedTouch {
        int fingerId;
        TouchEvent event;
        Vec2 position;
    };
    struct QueuedKey {
        KeyCode key;
        bool down;
    };
    static constexpr size_t kQueueCapacity = 256;
    static constexpr size_t kKeyCount = static_cast<size_t>(KeyCode::Count);

    int IndexOf(int fingerId) const;
    bool Apply(const QueuedTouch& e);
    void StepTouches();
    void StepKeys();

    std::array<Touch, kMaxTouches> touches{};
    std::array<Vec2, kMaxTouches> previous{};
    int touchCount = 0;
    std::vector<QueuedTouch> queue;
    std::vector<QueuedTouch> carried; // waits for the next frame
    std::array<uint8_t, kKeyCount> keyHeld{};
    std::array<uint8_t, kKeyCount> keyDown{};
    std::array<uint8_t, kKeyCount> keyUp{};
    std::vector<QueuedKey> keyQueue;
    std::vector<QueuedKey> keyCarried;
    bool warnedFull = false;
};

} // namespace eng
