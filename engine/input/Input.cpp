/*
 * Turns queued touch and key events into a state that holds still for a frame. Events collect in
 * queues between frames; the Input stage applies them in order, and the getters read the result.
 * An event that would hide an earlier phase of the same finger or key is carried to the next
 * frame, along with those behind it, so a quick tap still shows its beginning and its end. Live
 * touches fill the front of the array, up to touchCount.
 */
#include "engine/input/Input.h"
#include "engine/core/Check.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include <cmath>
#include <string>

namespace eng {

namespace {
bool IsOver(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
} // namespace

Input::Input(Engine& /*engine*/) {
    // Each queue swaps buffers with its carried partner every frame, so both get the same room up
    // front.
    queue.reserve(kQueueCapacity);
    carried.reserve(kQueueCapacity);
    keyQueue.reserve(64);
    keyCarried.reserve(64);
}

Input& Input::Get() { return Engine::Current().GetSystem<Input>(); }

void Input::QueueTouch(int fingerId, TouchEvent event, Vec2 position) {
    // A position that is no number (a platform's fault) is no place to come down
    // or move to; an up or cancel there still ends the finger, where it was.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        if (event == TouchEvent::Down || event == TouchEvent::Move) return;
        // The last applied position serves first, then any newer one still in the queue replaces
        // it.
        const Touch* t = FindTouch(fingerId);
        position = t ? t->position : Vec2{};
        for (const QueuedTouch& q : queue)
            if (q.fingerId == fingerId && q.event != TouchEvent::Up && q.event != TouchEvent::Cancel)
                position = q.position;
    }
    if (event == TouchEvent::Move) {
        // Several moves between two frames only matter as the last one.
        for (size_t i = queue.size(); i-- > 0;) {
            // Walks back to this finger's latest event. If that is a move, it is overwritten:
            // Down, Move 5, Move 9 becomes Down, Move 9. If it is anything else, the new move has
            // to come after it.
            if (queue[i].fingerId != fingerId) continue;
            if (queue[i].event == TouchEvent::Move) {
                queue[i].position = position;
                return;
            }
            break;
        }
        // Only moves are dropped when full. Downs, ups and cancels are still queued, since losing
        // an up would leave the finger down.
        if (queue.size() >= kQueueCapacity) {
            if (!warnedFull) Log::Warning("Input: touch queue full, dropping moves");
            warnedFull = true;
            return;
        }
    }
    queue.push_back({fingerId, event, position});
}

void Input::QueueKey(KeyCode key, bool down) { keyQueue.push_back({key, down}); }

// Queues the cancels instead of ending the touches here, so the game gets to see the Canceled
// phase.
void Input::CancelAllTouches() {
    for (int i = 0; i < touchCount; ++i)
        if (!IsOver(touches[static_cast<size_t>(i)].phase))
            QueueTouch(touches[static_cast<size_t>(i)].fingerId, TouchEvent::Cancel,
                       touches[static_cast<size_t>(i)].position);
}

void Input::Step(FrameStage stage, Engine& /*engine*/) {
    if (stage != FrameStage::Input) return;
    StepTouches();
    StepKeys();
}

int Input::IndexOf(int fingerId) const {
    for (int i = 0; i < touchCount; ++i)
        if (touches[static_cast<size_t>(i)].fingerId == fingerId) return i;
    return -1;
}

// False when the event has to wait for the next frame, so that each phase shows.
bool Input::Apply(const QueuedTouch& e) {
    const int i = IndexOf(e.fingerId);
    if (e.event == TouchEvent::Down && i < 0) {
        if (touchCount == kMaxTouches) {
            Log::Warning("Input: more than " + std::to_string(kMaxTouches) + " fingers, ignoring one");
            // True means the event is used up. Later events of this finger find no touch and are
            // used up as well, until it comes down again with room to spare.
            return true;
        }
        const size_t n = static_cast<size_t>(touchCount++);
        touches[n] = Touch{e.fingerId, e.position, Vec2{}, e.position, TouchPhase::Began};
        previous[n] = e.position;
        return true;
    }
    if (i < 0) return true; // a finger we never saw come down
    Touch& t = touches[static_cast<size_t>(i)];
    // A new touch shows Began for a whole frame: with Down and Up queued together, the Up waits
    // and shows as Ended in the next one.
    if (t.phase == TouchPhase::Began) return false;
    if (IsOver(t.phase)) return e.event != TouchEvent::Down; // the same finger may come down again next frame
    t.position = e.position;
    // Measured from where the frame started, not from the last event: from 10, a move to 14 and an
    // up at 15 in one frame give a delta of 5.
    t.deltaPosition = e.position - previous[static_cast<size_t>(i)];
    switch (e.event) {
    case TouchEvent::Down: // down again without an up: a move
    case TouchEvent::Move: t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved; break;
    case TouchEvent::Up: t.phase = TouchPhase::Ended; break;
    case TouchEvent::Cancel: t.phase = TouchPhase::Canceled; break;
    }
    return true;
}

void Input::StepTouches() {
    // Touches that ended last frame have been shown and go now. The others close up in order, and
    // the next loop refills previous to match their new slots.
    int kept = 0;
    for (int i = 0; i < touchCount; ++i) {
        const Touch& t = touches[static_cast<size_t>(i)];
        if (!IsOver(t.phase)) touches[static_cast<size_t>(kept++)] = t;
    }
    touchCount = kept;
    for (int i = 0; i < touchCount; ++i) {
        Touch& t = touches[static_cast<size_t>(i)];
        previous[static_cast<size_t>(i)] = t.position;
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2{};
    }

    // Once one event of a finger waits, the later ones of that finger wait behind it.
    constexpr int kMaxWaiting = 32;
    std::array<int, kMaxWaiting> waiting{};
    int waitingCount = 0;
    bool waitAll = false;
    carried.clear();
    for (const QueuedTouch& e : queue) {
        bool wait = waitAll;
        for (int w = 0; w < waitingCount && !wait; ++w) wait = waiting[static_cast<size_t>(w)] == e.fingerId;
        if (!wait && Apply(e)) continue;
        carried.push_back(e);
        if (!wait) {
            // When 32 fingers are already waiting, all later events wait too, which keeps each
            // finger's order without a longer list.
            if (waitingCount < kMaxWaiting) waiting[static_cast<size_t>(waitingCount++)] = e.fingerId;
            else waitAll = true;
        }
    }
    // What had to wait becomes the start of the next frame's queue, ahead of newer events.
    queue.swap(carried);
    carried.clear();
}

void Input::StepKeys() {
    // Down and up marks last one frame; keyHeld carries over.
    keyDown.fill(0);
    keyUp.fill(0);
    std::array<uint8_t, kKeyCount> waits{};
    keyCarried.clear();
    for (const QueuedKey& e : keyQueue) {
        const size_t k = static_cast<size_t>(e.key);
        if (k == 0 || k >= kKeyCount) continue;
        // A key shows one change per frame: down, up, down queued together take three frames. Once
        // an event waits, later ones for that key wait behind it.
        const bool tooSoon = e.down ? keyUp[k] != 0 : keyDown[k] != 0;
        if (waits[k] || tooSoon) {
            waits[k] = 1;
            keyCarried.push_back(e);
            continue;
        }
        // A repeated down of a held key changes nothing, so key repeat doesn't count as a new
        // press.
        if (e.down && !keyHeld[k]) {
            keyHeld[k] = 1;
            keyDown[k] = 1;
        } else if (!e.down && keyHeld[k]) {
            keyHeld[k] = 0;
            keyUp[k] = 1;
        }
    }
    keyQueue.swap(keyCarried);
    keyCarried.clear();
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount) {
        SB_CHECK(false, "Input::GetTouch index out of range");
        Log::Error("Input: GetTouch(" + std::to_string(index) + ") with " + std::to_string(touchCount) + " touches");
        return Touch{};
    }
    return touches[static_cast<size_t>(index)];
}

// The pointer looks into the live array, where the next Input stage may move another finger into
// that slot, so don't keep it across frames.
const Touch* Input::FindTouch(int fingerId) const {
    const int i = IndexOf(fingerId);
    return i < 0 ? nullptr : &touches[static_cast<size_t>(i)];
}

bool Input::GetKey(KeyCode key) const {
    const size_t k = static_cast<size_t>(key);
    return k < kKeyCount && keyHeld[k] != 0;
}

bool Input::GetKeyDown(KeyCode key) const {
    const size_t k = static_cast<size_t>(key);
    return k < kKeyCount && keyDown[k] != 0;
}

bool Input::GetKeyUp(KeyCode key) const {
    const size_t k = static_cast<size_t>(key);
    return k < kKeyCount && keyUp[k] != 0;
}

} // namespace eng
