/*
 * Tests calls scheduled to run after a delay, which the engine's frames carry out. Each test asks
 * for one or more calls, steps the engine by known amounts and looks at when, in what order and
 * whether they ran. Two tests cover the edges of the engine's life: with no engine the call goes
 * to the main thread queue, and when the engine is destroyed its waiting calls go with it.
 */
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/Scheduler.h"
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 0.125f; // exact in binary, so due frames are exact

struct DelayCase {
    double delay;
    int frame; // first frame that runs it
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << "delay " << c.delay; }

class SchedulerDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(SchedulerDelay, RunsOnFirstFrameWhoseRealTimeReachesTheDelay) {
    eng::Engine engine;
    int ranOn = -1;
    int frame = 0;
    sdk::Scheduler::After(GetParam().delay, [&] { ranOn = frame; });
    // The counter lives outside the loop because the call reads it when it runs. Forty frames make
    // 5 s, twice the longest delay, and ranOn stays -1 if the call never came.
    for (frame = 1; frame <= 40 && ranOn < 0; ++frame) engine.Frame(kFrame);
    EXPECT_EQ(ranOn, GetParam().frame);
}

// A delay is rounded up to whole frames: 0.2 s is 1.6 frames and runs on frame 2, and 2.5 s runs
// on frame 20. Zero and negative delays wait for the first frame and do not run inside After,
// which would record frame 0.
INSTANTIATE_TEST_SUITE_P(Delays, SchedulerDelay,
                         ::testing::Values(DelayCase{0.0, 1}, DelayCase{-3.0, 1}, DelayCase{0.125, 1},
                                           DelayCase{0.2, 2}, DelayCase{1.0, 8}, DelayCase{2.5, 20}));

TEST(Scheduler, FollowsRealTimeWhenGameTimeIsFrozen) {
    eng::Engine engine;
    // Game time stands still, so only real time can bring the call due: seven frames make 0.875 s
    // and the eighth reaches 1 s.
    engine.time.timeScale = 0.0f;
    bool ran = false;
    sdk::Scheduler::After(1.0, [&] { ran = true; });
    for (int i = 0; i < 7; ++i) engine.Frame(kFrame);
    EXPECT_FALSE(ran);
    engine.Frame(kFrame);
    EXPECT_TRUE(ran);
}

TEST(Scheduler, RunsDueCallsByDueTimeThenByRequestOrder) {
    eng::Engine engine;
    std::vector<std::string> order;
    // Asked for first but due last, so running by request order alone would fail.
    sdk::Scheduler::After(0.5, [&] { order.push_back("late"); });
    sdk::Scheduler::After(0.25, [&] { order.push_back("early-1"); });
    sdk::Scheduler::After(0.25, [&] { order.push_back("early-2"); });
    sdk::Scheduler::After(0.0, [&] { order.push_back("now"); });
    engine.Frame(0.5f); // all four are due in this one frame
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early-1", "early-2", "late"}));
}

TEST(Scheduler, CallAskedForWhileRunningWaitsForTheNextFrame) {
    eng::Engine engine;
    int innerFrame = -1;
    int frame = 1;
    // If the inner call ran in the same pass, innerFrame would be 1. Waiting a frame also means
    // that a call which keeps asking for itself again cannot trap the engine in one frame.
    sdk::Scheduler::After(0.0, [&] { sdk::Scheduler::After(0.0, [&] { innerFrame = frame; }); });
    engine.Frame(kFrame);
    EXPECT_EQ(innerFrame, -1);
    frame = 2;
    engine.Frame(kFrame);
    EXPECT_EQ(innerFrame, 2);
}

TEST(Scheduler, ThrowingCallIsLoggedAndOthersStillRun) {
    eng::Engine engine;
    eng::LogCapture log;
    bool second = false;
    // Asked for first, so it throws before the second call has had its turn.
    sdk::Scheduler::After(0.0, [] { throw std::runtime_error("boom"); });
    sdk::Scheduler::After(0.0, [&] { second = true; });
    engine.Frame(kFrame);
    EXPECT_TRUE(second);
    EXPECT_TRUE(log.Contains("boom"));
}

TEST(Scheduler, WithoutAnEngineGoesToTheMainThreadQueue) {
    // Removes what earlier tests may have left, so that the count of 1 from Drain is this call
    // alone. The 5 s delay is not waited out.
    eng::MainThreadQueue::Clear();
    bool ran = false;
    sdk::Scheduler::After(5.0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(eng::MainThreadQueue::Drain(), 1u);
    EXPECT_TRUE(ran);
}

TEST(Scheduler, PendingCallsDieWithTheirEngine) {
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    {
        eng::Engine engine;
        sdk::Scheduler::After(10.0, [owner] {});
        // The scheduled lambda now holds the last reference, so the weak pointer shows whether the
        // engine's end destroyed it without running it.
        owner.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
