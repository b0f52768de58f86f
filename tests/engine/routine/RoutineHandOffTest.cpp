// Routines hand over through their task (see Routine::FinalAwaiter): these
// check that awaiting and ending nested routines keeps running within the
// same frame, stops with the task, and needs no stack per awaited routine.
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Routine.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;
using Journal = std::vector<std::string>;

struct Host : Component {};

// With waits at 0 the loop never suspends, so the text is noted during the very call that starts
// the routine; with 3 it is noted in the third frame after the start.
Routine Leaf(Journal* j, int waits, std::string text) {
    for (int i = 0; i < waits; ++i) co_await WaitForFrame();
    j->push_back(text);
}

Routine Middle(Journal* j, int waits, const Engine* e) {
    j->push_back("middle in " + std::to_string(e->time.frameCount));
    co_await Leaf(j, waits, "leaf");
    j->push_back("middle out " + std::to_string(e->time.frameCount));
}

Routine Top(Journal* j, int waits, const Engine* e) {
    co_await Middle(j, waits, e);
    j->push_back("top " + std::to_string(e->time.frameCount));
}

Routine Counter(int* count) {
    ++*count;
    co_return;
}

Routine ManyChildren(int* count, int n) {
    for (int i = 0; i < n; ++i) co_await Counter(count);
}

Routine StopsInsideChild(Host* self, Journal* j) {
    co_await WaitForFrame();
    self->StopAllRoutines();
    j->push_back("child ran on to its end");
}

Routine ParentOfStopper(Host* self, Journal* j) {
    co_await StopsInsideChild(self, j);
    j->push_back("parent went on after the stop");
}

class RoutineHandOffTest : public ::testing::Test {
protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    Engine engine;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineHandOffTest, ThreeLevelsResumeEachOtherInTheSameFrame) {
    struct Case {
        int waits;
        Journal expected;
    };
    // With 3 waits the leaf ends in frame 3, and both the middle and the top routine must note 3
    // as well: a hand-over that cost a frame per level would give 4 and 5.
    const Case cases[] = {
        {0, {"middle in 0", "leaf", "middle out 0", "top 0"}},
        {3, {"middle in 0", "leaf", "middle out 3", "top 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waits);
        Journal j;
        const uint64_t start = engine.time.frameCount;
        host->StartRoutine(Top(&j, c.waits, &engine));
        Run(c.waits + 2);
        // Both cases share one engine, so frame numbers are made relative to the start. The first
        // case runs 2 frames, so the second starts at 2 and its "middle out 5" becomes "middle out
        // 3". "leaf" carries no number and is left alone.
        for (std::string& line : j)
            if (const size_t sp = line.rfind(' '); sp != std::string::npos && line != "leaf")
                line = line.substr(0, sp + 1) + std::to_string(std::stoull(line.substr(sp + 1)) - start);
        EXPECT_EQ(j, c.expected);
        EXPECT_EQ(engine.Routines().RunningCount(), 0u);
    }
}

TEST_F(RoutineHandOffTest, AwaitingManyFinishedRoutinesNeedsNoStack) {
    int count = 0;
    // No child waits, so all 200000 run inside StartRoutine and the count is complete before any
    // frame. If each finished child left a call on the stack, this many would overflow it.
    const RoutineHandle h = host->StartRoutine(ManyChildren(&count, 200000));
    EXPECT_EQ(count, 200000);
    EXPECT_FALSE(engine.Routines().IsRunning(h));
}

TEST_F(RoutineHandOffTest, StopInsideAChildEndsTheParentToo) {
    Journal j;
    // The stop comes from the child while it is running. It does not cut the child short, but the
    // parent waiting on it is never resumed.
    host->StartRoutine(ParentOfStopper(host, &j));
    Run(3);
    EXPECT_EQ(j, Journal{"child ran on to its end"});
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineHandOffTest, AnUnscheduledRoutineRunsAFinishedChildInPlace) {
    Journal j;
    // Nothing schedules this routine, so it is resumed by hand. Zero waits matter here: one resume
    // carries it through the leaf and back to its end.
    Routine r = Middle(&j, 0, &engine);
    r.GetHandle().resume();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(j, (Journal{"middle in 0", "leaf", "middle out 0"}));
}

} // namespace
