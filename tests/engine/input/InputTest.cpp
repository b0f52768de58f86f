/*
 * Feeds queued touch and key events to Input and checks what the game can read after each engine
 * frame. Events are queued first, Engine::Frame then turns them into state, and the queries look
 * at that state until the next frame. Most touch rules sit in a table of scripts, each played on
 * its own engine, while the smaller tests cover start positions, limits, cancelling, keys and the
 * flip of window coordinates.
 */
#include "engine/core/Check.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace eng;

namespace {

struct Event {
    int finger;
    TouchEvent event;
    Vec2 position;
};

// One touch as the game should see it. The delta is measured from the position shown in the frame
// before, not from the last queued event.
struct Expect {
    int finger;
    TouchPhase phase;
    Vec2 position;
    Vec2 delta;
};

// Events queued before a frame, and the touches that frame must show, in order.
struct FrameStep {
    std::vector<Event> events;
    std::vector<Expect> touches;
};

// The frames of a script build on each other: a finger put down in one is still down in the next
// unless an event lifts or cancels it.
struct Script {
    const char* name;
    std::vector<FrameStep> frames;
};

// Turns a phase into text so that a failed comparison prints a word instead of a number. The "?"
// is reached only by a value outside the listed phases.
const char* PhaseName(TouchPhase p) {
    switch (p) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
constexpr TouchEvent Down = TouchEvent::Down, Move = TouchEvent::Move, Up = TouchEvent::Up, Cancel = TouchEvent::Cancel;
// Short names keep the script table readable; Still stands for Stationary.
constexpr TouchPhase Began = TouchPhase::Began, Moved = TouchPhase::Moved, Still = TouchPhase::Stationary,
                     Ended = TouchPhase::Ended, Canceled = TouchPhase::Canceled;

// Moves within a frame fold into one: going from 15 to 20 to 30 shows a single Moved with a delta
// of 15, and a move to the place where the finger already is shows Still. An up at a new place
// carries the last bit of travel, so {30, 10} to {30, 12} ends with a delta of {0, 2}.
TEST(Input, PhasesAcrossFrames) {
    // A finger shows one phase a frame, so events that would need two are spread out. Down at 0,
    // moves to 3 and 6 and up at 8 in one frame show Began at 0, then Ended at 8 with a delta of
    // 8. An up followed by a new down shows Ended first and Began a frame later. Touches keep the
    // order in which fingers came down: finger 3, lifted and put down again, is listed after
    // finger 7.
    const Script scripts[] = {
        {"one finger: down, hold, move, hold, two moves, up",
         {{{{0, Down, {10, 10}}}, {{0, Began, {10, 10}, {0, 0}}}},
          {{}, {{0, Still, {10, 10}, {0, 0}}}},
          {{{0, Move, {15, 10}}}, {{0, Moved, {15, 10}, {5, 0}}}},
          {{{0, Move, {15, 10}}}, {{0, Still, {15, 10}, {0, 0}}}},
          {{{0, Move, {20, 10}}, {0, Move, {30, 10}}}, {{0, Moved, {30, 10}, {15, 0}}}},
          {{{0, Up, {30, 12}}}, {{0, Ended, {30, 12}, {0, 2}}}},
          {{}, {}}}},
        {"tap between two frames still shows Began then Ended",
         {{{{0, Down, {5, 5}}, {0, Up, {5, 5}}}, {{0, Began, {5, 5}, {0, 0}}}},
          {{}, {{0, Ended, {5, 5}, {0, 0}}}},
          {{}, {}}}},
        {"down, moves and up in one frame: the moves fold into Ended",
         {{{{0, Down, {0, 0}}, {0, Move, {3, 0}}, {0, Move, {6, 0}}, {0, Up, {8, 0}}}, {{0, Began, {0, 0}, {0, 0}}}},
          {{}, {{0, Ended, {8, 0}, {8, 0}}}},
          {{}, {}}}},
        {"the same finger up and down again between frames",
         {{{{0, Down, {1, 1}}}, {{0, Began, {1, 1}, {0, 0}}}},
          {{{0, Up, {1, 1}}, {0, Down, {9, 9}}}, {{0, Ended, {1, 1}, {0, 0}}}},
          {{}, {{0, Began, {9, 9}, {0, 0}}}},
          {{}, {{0, Still, {9, 9}, {0, 0}}}}}},
        {"cancel shows for one frame",
         {{{{4, Down, {2, 2}}}, {{4, Began, {2, 2}, {0, 0}}}},
          {{{4, Cancel, {2, 3}}}, {{4, Canceled, {2, 3}, {0, 1}}}},
          {{}, {}}}},
        {"two fingers keep their order and their own phases",
         {{{{3, Down, {10, 0}}}, {{3, Began, {10, 0}, {0, 0}}}},
          {{{7, Down, {50, 0}}}, {{3, Still, {10, 0}, {0, 0}}, {7, Began, {50, 0}, {0, 0}}}},
          {{{3, Move, {12, 0}}}, {{3, Moved, {12, 0}, {2, 0}}, {7, Still, {50, 0}, {0, 0}}}},
          {{{7, Move, {40, 0}}, {3, Up, {12, 0}}}, {{3, Ended, {12, 0}, {0, 0}}, {7, Moved, {40, 0}, {-10, 0}}}},
          {{}, {{7, Still, {40, 0}, {0, 0}}}},
          {{{3, Down, {1, 1}}, {7, Up, {41, 0}}}, {{7, Ended, {41, 0}, {1, 0}}, {3, Began, {1, 1}, {0, 0}}}},
          {{}, {{3, Still, {1, 1}, {0, 0}}}}}},
        {"positions that are no numbers: no down or move there; an up there ends where the finger was",
         {{{{0, Down, {kNaN, 1}}, {1, Down, {kInf, kInf}}}, {}},
          {{{0, Up, {kNaN, kNaN}}, {2, Down, {5, 5}}}, {{2, Began, {5, 5}, {0, 0}}}},
          {{{2, Move, {8, 5}}, {2, Move, {kNaN, 5}}}, {{2, Moved, {8, 5}, {3, 0}}}},
          {{{2, Move, {-kInf, 0}}}, {{2, Still, {8, 5}, {0, 0}}}},
          {{{2, Move, {9, 5}}, {2, Up, {kNaN, kNaN}}}, {{2, Ended, {9, 5}, {1, 0}}}},
          {{{3, Down, {1, 1}}, {3, Cancel, {kInf, 0}}}, {{3, Began, {1, 1}, {0, 0}}}},
          {{}, {{3, Canceled, {1, 1}, {0, 0}}}},
          {{}, {}}}},
        {"events of fingers never down are ignored",
         {{{{9, Move, {1, 1}}, {9, Up, {1, 1}}}, {}},
          {{{1, Down, {0, 0}}, {1, Down, {4, 0}}}, {{1, Began, {0, 0}, {0, 0}}}},
          // A second down without an up reads as a move.
          {{}, {{1, Moved, {4, 0}, {4, 0}}}}}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        // A new engine for each script, so no finger left down by one script reaches the next.
        Engine engine;
        Input& input = engine.GetSystem<Input>();
        for (size_t f = 0; f < s.frames.size(); ++f) {
            SCOPED_TRACE(::testing::Message() << "frame " << f);
            // Queue everything before Frame: an event queued after it would show one frame later
            // than the table says.
            for (const Event& e : s.frames[f].events) input.QueueTouch(e.finger, e.event, e.position);
            engine.Frame(1.0f / 60.0f);
            const auto& want = s.frames[f].touches;
            // An assertion rather than an expectation, because the loop below indexes touches up
            // to the wanted count.
            ASSERT_EQ(input.TouchCount(), static_cast<int>(want.size()));
            for (size_t i = 0; i < want.size(); ++i) {
                const Touch t = input.GetTouch(static_cast<int>(i));
                EXPECT_EQ(t.fingerId, want[i].finger);
                EXPECT_STREQ(PhaseName(t.phase), PhaseName(want[i].phase));
                EXPECT_EQ(t.position, want[i].position);
                EXPECT_EQ(t.deltaPosition, want[i].delta);
                // Looking a touch up by finger must agree with looking it up by index.
                const Touch* byId = input.FindTouch(want[i].finger);
                ASSERT_NE(byId, nullptr);
                EXPECT_EQ(byId->phase, want[i].phase);
            }
        }
    }
}

TEST(Input, StartPositionIsWhereTheFingerCameDown) {
    Engine engine;
    Input& input = engine.GetSystem<Input>();
    input.QueueTouch(0, Down, {4, 4});
    engine.Frame(0.016f);
    input.QueueTouch(0, Move, {9, 4});
    engine.Frame(0.016f);
    // The delta and position follow the move to {9, 4}, while the start position keeps the place
    // of the down.
    EXPECT_EQ(input.GetTouch(0).startPosition, (Vec2{4, 4}));
}

// Without checks the call falls back; with them it stops (tests/engine/core/CheckTest).
TEST(Input, OutOfRangeTouchIsEmptyAndReported) {
    if (SB_CHECKS_ON) GTEST_SKIP() << "a build with checks stops at this call";
    Engine engine;
    Input& input = engine.GetSystem<Input>();
    // Has to exist before GetTouch is called, or the message would not be captured.
    LogCapture log;
    engine.Frame(0.016f);
    // No finger was queued, so even index 0 is out of range. The fallback touch has finger id -1,
    // which no finger in these tests uses.
    const Touch t = input.GetTouch(0);
    EXPECT_EQ(t.fingerId, -1);
    EXPECT_TRUE(log.Contains("GetTouch(0)"));
}

TEST(Input, FingersBeyondTheLimitAreIgnored) {
    Engine engine;
    Input& input = engine.GetSystem<Input>();
    LogCapture log;
    // The <= queues one down more than the limit. Ids run from 0 to kMaxTouches, so the finger
    // that finds no room is the one with id kMaxTouches, looked up below.
    for (int f = 0; f <= Input::kMaxTouches; ++f) input.QueueTouch(f, Down, {static_cast<float>(f), 0});
    engine.Frame(0.016f);
    EXPECT_EQ(input.TouchCount(), Input::kMaxTouches);
    EXPECT_EQ(input.FindTouch(Input::kMaxTouches), nullptr);
    EXPECT_TRUE(log.Contains("fingers"));
}

TEST(Input, CancelAllTouchesCancelsEveryFingerNextFrame) {
    Engine engine;
    Input& input = engine.GetSystem<Input>();
    input.QueueTouch(1, Down, {1, 1});
    input.QueueTouch(2, Down, {2, 2});
    engine.Frame(0.016f);
    // Both fingers were already shown as Began by the frame above. The cancel takes effect in the
    // next frame, is visible for that frame, and the touches are gone in the one after.
    input.CancelAllTouches();
    engine.Frame(0.016f);
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, Canceled);
    EXPECT_EQ(input.GetTouch(1).phase, Canceled);
    engine.Frame(0.016f);
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST(Input, KeysShowDownAndUpForOneFrameEach) {
    struct KeyFrame {
        std::vector<std::pair<KeyCode, bool>> events;
        // Expected results of GetKey, GetKeyDown and GetKeyUp after the frame. When press and
        // release arrive together, held is still true in the first frame because the release is
        // put off to the next.
        bool held, down, up;
    };
    const KeyFrame frames[] = {
        {{{KeyCode::Space, true}}, true, true, false},
        {{}, true, false, false},
        {{{KeyCode::Space, true}}, true, false, false}, // repeat while held
        {{{KeyCode::Space, false}}, false, false, true},
        {{}, false, false, false},
        // Pressed and released between two frames: down, then up next frame.
        {{{KeyCode::Space, true}, {KeyCode::Space, false}}, true, true, false},
        {{}, false, false, true},
        {{}, false, false, false},
    };
    // One engine plays all rows, so each row depends on the key state left by the row before.
    Engine engine;
    Input& input = engine.GetSystem<Input>();
    for (size_t f = 0; f < std::size(frames); ++f) {
        SCOPED_TRACE(::testing::Message() << "frame " << f);
        for (const auto& [key, down] : frames[f].events) input.QueueKey(key, down);
        engine.Frame(0.016f);
        EXPECT_EQ(input.GetKey(KeyCode::Space), frames[f].held);
        EXPECT_EQ(input.GetKeyDown(KeyCode::Space), frames[f].down);
        EXPECT_EQ(input.GetKeyUp(KeyCode::Space), frames[f].up);
        // Escape gets no events; this catches a press of one key showing up on another.
        EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape));
    }
}

TEST(Input, WindowPositionsFlipToBottomLeftOrigin) {
    // Only y changes, to height minus y: the top row 0 becomes 1280 and 1280 becomes 0.
    EXPECT_EQ(Input::FromTopLeft({10, 0}, 1280), (Vec2{10, 1280}));
    EXPECT_EQ(Input::FromTopLeft({10, 1280}, 1280), (Vec2{10, 0}));
}

} // namespace
