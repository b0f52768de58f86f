/*
 * Feeds WebFrameClock hand-written millisecond times and checks the seconds it returns, then its
 * running figures. Tick depends on the call before it, so the order of calls matters, and Restart
 * cuts that link. RecordWork feeds a separate set of figures that forgets old samples.
 */
#include "platform/web/WebFrameClock.h"
#include <gtest/gtest.h>

using eng::WebFrameClock;

TEST(WebFrameClockTest, FrameTimesFromTheBrowserClock) {
    struct Case {
        const char* name;
        double previousMs, nowMs;
        float expected;
    };
    const Case cases[] = {
        {"a 60 Hz frame", 1000.0, 1016.0, 0.016f},
        {"a 120 Hz frame", 1000.0, 1008.0, 0.008f},
        {"a slow frame", 1000.0, 1080.0, 0.08f},
        {"a long stall counts as one slow frame", 1000.0, 6000.0, WebFrameClock::kMaxDelta},
        {"the same time again", 1000.0, 1000.0, 0.0f},
        {"a clock that went back", 1000.0, 990.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebFrameClock clock;
        // The first Tick has no earlier time to subtract, so it returns a fixed step and only sets
        // the base for the second.
        EXPECT_FLOAT_EQ(clock.Tick(c.previousMs), WebFrameClock::kFirstDelta);
        EXPECT_NEAR(clock.Tick(c.nowMs), c.expected, 1e-6f);
    }
}

TEST(WebFrameClockTest, AResumedLoopStartsAfreshWhateverTheGap) {
    WebFrameClock clock;
    clock.Tick(0.0);
    clock.Tick(16.0);
    clock.Restart();
    EXPECT_FLOAT_EQ(clock.Tick(60000.0), WebFrameClock::kFirstDelta);
    EXPECT_NEAR(clock.Tick(60016.0), 0.016f, 1e-6f);
    // Restart drops the previous time but not the totals: four ticks, and two intervals of 16 ms,
    // with the gap of nearly 60000 ms in neither.
    EXPECT_EQ(clock.Frames(), 4);
    // Only the frames that followed a frame count as intervals.
    EXPECT_NEAR(clock.IntervalMeanMs(), 16.0, 1e-9);
}

TEST(WebFrameClockTest, FiguresCoverTheRecentWindowOnly) {
    WebFrameClock clock;
    EXPECT_EQ(clock.WorkMeanMs(), 0.0);
    EXPECT_EQ(clock.WorkMaxMs(), 0.0);
    clock.RecordWork(50.0); // a slow first frame, soon out of the window
    // Fills the whole window, which pushes the 50 out. Ones and threes average exactly 2 only
    // because kWindow is even.
    for (int i = 0; i < WebFrameClock::kWindow; ++i) clock.RecordWork(i % 2 == 0 ? 1.0 : 3.0);
    EXPECT_NEAR(clock.WorkMeanMs(), 2.0, 1e-9);
    EXPECT_NEAR(clock.WorkMaxMs(), 3.0, 1e-9);
    clock.RecordWork(-5.0); // a clock step backwards is no negative work
    EXPECT_NEAR(clock.WorkMaxMs(), 3.0, 1e-9);
    // The negative sample is counted as a small one instead of being skipped, as otherwise the
    // mean would still be 2.
    EXPECT_LT(clock.WorkMeanMs(), 2.0);
}
