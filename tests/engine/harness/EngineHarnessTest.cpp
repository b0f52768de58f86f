/*
 * Runs an engine for a set number of frames through EngineHarness and checks how time passes, when
 * waiting stops and what scripted finger gestures look like to the game. The fixture puts a
 * recording component in the scene. Each frame the harness steps adds one entry to its list, so
 * the touch tests read an index in that list as a frame number of the gesture. Tests that need
 * another frame time or a fresh frame count build a harness of their own.
 */
#include "engine/harness/EngineHarness.h"
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenSystem.h"
#include <gtest/gtest.h>
#include <vector>

using namespace eng;

namespace {

// What the game saw of finger input each frame, from its per-frame step.
struct TouchRecorder : Component {
    struct Seen {
        uint64_t frame;
        int count;
        // Stays a default Touch when count is 0, so check count before reading a phase from it.
        Touch first;
    };
    std::vector<Seen> seen;
    void Update() override {
        Input& in = Input::Get();
        // The count is tested first because GetTouch(0) is out of range on a frame without
        // touches.
        seen.push_back({GetEngine().time.frameCount, in.TouchCount(), in.TouchCount() > 0 ? in.GetTouch(0) : Touch{}});
    }
};

class HarnessTest : public ::testing::Test {
protected:
    // Must stay above rec: members are built in declaration order, and the object that rec creates
    // should find the harness and its engine already there.
    EngineHarness harness;
    TouchRecorder* rec = GameObject::Create("rec")->AddComponent<TouchRecorder>();
};

TEST_F(HarnessTest, RunSecondsStepsWholeFrames) {
    struct Case {
        float seconds;
        int frames;
    };
    // Part frames round up: 0.51 s at 60 frames a second is 30.6 frames, so 31 run, and 0.001 s
    // still runs one. Zero and negative times run none.
    const Case cases[] = {{0.5f, 30}, {1.0f, 60}, {0.001f, 1}, {0.0f, 0}, {-1.0f, 0}, {0.51f, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const uint64_t before = harness.GetEngine().time.frameCount;
        harness.RunSeconds(c.seconds);
        EXPECT_EQ(harness.GetEngine().time.frameCount - before, static_cast<uint64_t>(c.frames));
    }
}

TEST_F(HarnessTest, FixedFrameTimeDrivesGameAndRealTime) {
    EngineHarness slow(1.0f / 30.0f);
    slow.GetEngine().time.timeScale = 0.5f;
    // 30 frames of 1/30 s make one real second. At a time scale of 0.5 the game clock gains half
    // of that, and Elapsed() follows the game clock.
    slow.Step(30);
    EXPECT_NEAR(slow.GetEngine().time.realtimeSinceStartup, 1.0, 1e-5);
    EXPECT_NEAR(slow.GetEngine().time.time, 0.5, 1e-5);
    EXPECT_NEAR(slow.Elapsed(), 0.5, 1e-5);
}

TEST_F(HarnessTest, RunUntilReportsWhetherThePredicateHeld) {
    struct Case {
        const char* name;
        uint64_t holdsFromFrame;
        float maxSeconds;
        bool held;
        uint64_t framesRun;
    };
    // The predicate is tested before the first frame, hence 0 frames when it already holds, and
    // again after the last one, hence success at exactly frame 60. A failed wait uses up its whole
    // time: 0.5 s is 30 frames.
    const Case cases[] = {
        {"already holds", 0, 1.0f, true, 0},
        {"holds after ten frames", 10, 1.0f, true, 10},
        {"holds on the very last frame", 60, 1.0f, true, 60},
        {"never within the time", 1000, 0.5f, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        Engine& e = h.GetEngine();
        const bool held = h.RunUntil([&] { return e.time.frameCount >= c.holdsFromFrame; }, c.maxSeconds);
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(e.time.frameCount, c.framesRun);
    }
}

TEST_F(HarnessTest, HeldTouchStaysStationaryUntilLifted) {
    harness.TouchDown(0, {5, 5});
    harness.Step(4);
    EXPECT_TRUE(harness.IsDown(0));
    // The lift shows in the next stepped frame, so entry 4 still holds a touch, now Ended, and
    // entry 5 is the first without one.
    harness.TouchUp(0);
    harness.Step(2);
    ASSERT_EQ(rec->seen.size(), 6u);
    EXPECT_EQ(rec->seen[0].first.phase, TouchPhase::Began);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(rec->seen[static_cast<size_t>(i)].first.phase, TouchPhase::Stationary);
    EXPECT_EQ(rec->seen[4].first.phase, TouchPhase::Ended);
    EXPECT_EQ(rec->seen[4].first.position, (Vec2{5, 5}));
    EXPECT_EQ(rec->seen[5].count, 0);
    EXPECT_FALSE(harness.IsDown(0));
}

TEST_F(HarnessTest, TapIsOneFrameDownThenOneUp) {
    // Tap steps the engine itself, so no Step call follows.
    harness.Tap({30, 40});
    ASSERT_EQ(rec->seen.size(), 2u);
    EXPECT_EQ(rec->seen[0].first.phase, TouchPhase::Began);
    EXPECT_EQ(rec->seen[1].first.phase, TouchPhase::Ended);
    EXPECT_EQ(rec->seen[1].first.position, (Vec2{30, 40}));
    EXPECT_EQ(rec->seen[1].first.fingerId, 0);
}

TEST_F(HarnessTest, DragWalksThePathAtAnEvenSpeed) {
    // An L of length 20 over 0.5 s: 30 moves of 2/3 each.
    const std::vector<Vec2> path{{0, 0}, {10, 0}, {10, 10}};
    harness.Drag(2, path, 0.5f);
    ASSERT_EQ(rec->seen.size(), 1u + 30u + 1u);
    EXPECT_EQ(rec->seen[0].first.phase, TouchPhase::Began);
    EXPECT_EQ(rec->seen[0].first.position, (Vec2{0, 0}));
    for (size_t i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec->seen[i].first.phase, TouchPhase::Moved);
        // Step 15 ends exactly on the corner (15 * 2/3 = 10). No step cuts across it, which would
        // make that delta shorter than the rest.
        EXPECT_NEAR(rec->seen[i].first.deltaPosition.Magnitude(), 20.0f / 30.0f, 1e-4f);
    }
    EXPECT_NEAR(rec->seen[15].first.position.x, 10.0f, 1e-4f); // the corner, half way along
    EXPECT_NEAR(rec->seen[15].first.position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(rec->seen[30].first.position.y, 10.0f, 1e-4f);
    EXPECT_EQ(rec->seen[31].first.phase, TouchPhase::Ended);
    EXPECT_EQ(rec->seen[31].first.fingerId, 2);
}

TEST_F(HarnessTest, DragWithoutReleaseKeepsTheFingerDown) {
    // The last argument leaves out the release, so the two extra frames see a resting finger at
    // the path's end.
    harness.Drag(0, {{0, 0}, {6, 0}}, 0.1f, false);
    harness.Step(2);
    EXPECT_TRUE(harness.IsDown(0));
    EXPECT_EQ(rec->seen.back().first.phase, TouchPhase::Stationary);
    EXPECT_EQ(rec->seen.back().first.position, (Vec2{6, 0}));
}

TEST_F(HarnessTest, DrivesAnEngineOwnedElsewhere) {
    Engine engine;
    EngineHarness h(engine, 0.25f);
    float v = 0.0f;
    // Two frames of 0.25 s cover half of the one-second tween, and with linear easing v is then
    // 0.5.
    h.Tweens().To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    h.RunSeconds(0.5f);
    EXPECT_EQ(engine.time.frameCount, 2u);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

} // namespace
