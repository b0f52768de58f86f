/*
 * Drives routines and delayed calls with a fixed step of 1/60 second and checks in which frame,
 * and in which order, they run. Small coroutines write into a journal or a frame number handed in
 * by pointer, and the tests compare that record after a known number of frames. A routine runs to
 * its first wait inside StartRoutine, so entries can appear before any frame has passed. The later
 * tests cover what ends a routine, calls made through Invoke, and the place of both within a
 * frame.
 */
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenSystem.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;
using Journal = std::vector<std::string>;

struct Host : Component {};

class RoutineTest : public ::testing::Test {
protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    uint64_t Frame() const { return engine.time.frameCount; }

    Engine engine;
    GameObject* go = GameObject::Create("host");
    Host* host = go->AddComponent<Host>();
};

// Coroutines take what they need as parameters: a coroutine's frame keeps copies
// of its parameters, never of a lambda's captures.
Routine Note(Journal* j, std::string text) {
    j->push_back(text);
    co_return;
}

// With frames at 0 it never suspends and notes its text at once; otherwise the text comes in the
// frame in which the last wait ends.
Routine AfterFrames(Journal* j, int frames, std::string text) {
    for (int i = 0; i < frames; ++i) co_await WaitForFrame();
    j->push_back(text);
}

// It waits before it notes, so starting it adds nothing to the journal and each later frame adds
// one entry. It never ends by itself, which makes it the probe for everything that stops routines.
Routine Ticker(Journal* j, std::string text) {
    for (;;) {
        co_await WaitForFrame();
        j->push_back(text);
    }
}

// Kind picks the wait, and only the fields that kind needs are used. The condition, the result and
// the engine are reached through pointers, so they must outlive the routine. The result is written
// only after the wait, so a value still at 0 means the wait never ended.
Routine WaitThenMark(int kind, float seconds, const std::function<bool()>* condition, uint64_t* resumedAt,
                     const Engine* engine) {
    switch (kind) {
    case 0: co_await WaitForFrame(); break;
    case 1: co_await WaitForSeconds(seconds); break;
    case 2: co_await WaitForSecondsRealtime(seconds); break;
    default: co_await WaitUntil(*condition); break;
    }
    *resumedAt = engine->time.frameCount;
}

struct WaitCase {
    const char* name;
    int kind; // 0 frame, 1 game seconds, 2 real seconds, 3 until
    float seconds;
    float timeScale;
    uint64_t resumeFrame; // 0: never within 300 frames
};

TEST_F(RoutineTest, EachWaitResumesOnItsFrame) {
    // At 1/60 second a frame, 0.5 game seconds take 30 frames, and at half speed each frame counts
    // for half, so 60. Real seconds ignore the scale: 0.25 takes 15 frames even when game time is
    // frozen.
    const WaitCase cases[] = {
        {"next frame", 0, 0.0f, 1.0f, 1},
        {"game seconds", 1, 0.5f, 1.0f, 30},
        {"game seconds at half speed", 1, 0.5f, 0.5f, 60},
        {"game seconds frozen", 1, 0.5f, 0.0f, 0},
        {"zero game seconds still waits a frame", 1, 0.0f, 1.0f, 1},
        {"real seconds ignore the time scale", 2, 0.5f, 0.5f, 30},
        {"real seconds while frozen", 2, 0.25f, 0.0f, 15},
        {"until a condition", 3, 0.0f, 1.0f, 42},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine per case starts the frame count at 0, so the resume frame can be compared
        // directly. As the newest engine it is also the current one, which is where
        // GameObject::Create puts the host.
        Engine e;
        Host* h = GameObject::Create("h")->AddComponent<Host>();
        e.time.timeScale = c.timeScale;
        uint64_t resumed = 0;
        const std::function<bool()> condition = [&e] { return e.time.frameCount >= 42; };
        h->StartRoutine(WaitThenMark(c.kind, c.seconds, &condition, &resumed, &e));
        // The loop ends as soon as the routine has marked its frame. The limit of 300 lets the
        // frozen case finish, with the result still 0.
        for (int i = 0; i < 300 && resumed == 0; ++i) e.Frame(kDt);
        EXPECT_EQ(resumed, c.resumeFrame);
    }
}

TEST_F(RoutineTest, StartRunsToTheFirstWaitAtOnce) {
    Journal j;
    // The handle belongs to a routine that has already ended when StartRoutine returns, so it must
    // report not running from the start.
    RoutineHandle done = host->StartRoutine(Note(&j, "ran"));
    EXPECT_EQ(j, Journal{"ran"});
    EXPECT_FALSE(engine.Routines().IsRunning(done));
    RoutineHandle waiting = host->StartRoutine(AfterFrames(&j, 1, "later"));
    EXPECT_TRUE(engine.Routines().IsRunning(waiting));
    Run(1);
    EXPECT_EQ(j, (Journal{"ran", "later"}));
    EXPECT_FALSE(engine.Routines().IsRunning(waiting));
}

// The first child takes two frames and the second takes none, so the frame numbers show whether
// awaiting a child adds a frame of its own.
Routine Outer(Journal* j, const Engine* e) {
    j->push_back("outer start " + std::to_string(e->time.frameCount));
    co_await AfterFrames(j, 2, "inner done");
    j->push_back("outer after " + std::to_string(e->time.frameCount));
    co_await Note(j, "inner without waits");
    j->push_back("outer end " + std::to_string(e->time.frameCount));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
    Journal j;
    host->StartRoutine(Outer(&j, &engine));
    Run(5);
    // Started in frame 0, the child ends in frame 2 and the outer routine goes on in that same
    // frame. The second child has no waits, so the end is noted in frame 2 too.
    EXPECT_EQ(j, (Journal{"outer start 0", "inner done", "outer after 2", "inner without waits", "outer end 2"}));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThatComponentsRoutines) {
    Journal j;
    Host* other = GameObject::Create("other")->AddComponent<Host>();
    host->StartRoutine(Ticker(&j, "a"));
    host->StartRoutine(Outer(&j, &engine));
    other->StartRoutine(Ticker(&j, "b"));
    // One frame leaves the outer routine suspended inside its child, so the stop below has to
    // reach a nested routine as well as a plain one.
    Run(1);
    j.clear();
    host->StopAllRoutines();
    Run(3);
    EXPECT_EQ(j, (Journal{"b", "b", "b"}));
}

// The stop leaves the running routine going until its next wait, and the last note is never
// reached. The ticker started after the stop is not caught by it; it begins waiting in frame 1 and
// so ticks in frames 2 and 3.
Routine StopsEverythingThenRestarts(Host* self, Journal* j) {
    co_await WaitForFrame();
    j->push_back("stopping");
    self->StopAllRoutines();
    self->StartRoutine(Ticker(j, "fresh"));
    j->push_back("runs on to its next wait");
    co_await WaitForFrame();
    j->push_back("never");
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideARoutine) {
    Journal j;
    host->StartRoutine(Ticker(&j, "old"));
    host->StartRoutine(StopsEverythingThenRestarts(host, &j));
    Run(3);
    // "old" ticks once in frame 1 before the stop, which happens later that frame.
    EXPECT_EQ(j, (Journal{"old", "stopping", "runs on to its next wait", "fresh", "fresh"}));
    // The one left is the fresh ticker: the old one and the routine that called the stop are both
    // gone.
    EXPECT_EQ(engine.Routines().RunningCount(), 1u);
}

struct EndCase {
    const char* name;
    std::function<void(Engine&, GameObject*, Host*)> end;
};

TEST_F(RoutineTest, RoutinesEndWithTheirObjectOrComponent) {
    const EndCase cases[] = {
        {"object deactivated", [](Engine&, GameObject* g, Host*) { g->SetActive(false); }},
        {"parent deactivated", [](Engine&, GameObject* g, Host*) { g->Parent()->SetActive(false); }},
        {"disabled component, then object deactivated",
         [](Engine&, GameObject* g, Host* h) {
             h->SetEnabled(false);
             g->SetActive(false);
         }},
        {"object destroyed", [](Engine& e, GameObject* g, Host*) { e.Destroy(g); }},
        {"object destroyed at once", [](Engine& e, GameObject* g, Host*) { e.DestroyImmediate(g); }},
        {"component destroyed", [](Engine& e, GameObject*, Host* h) { e.Destroy(h); }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        GameObject* parent = GameObject::Create("parent");
        // The object gets a parent so that one case can deactivate it from above without touching
        // its own active flag.
        GameObject* g = GameObject::Create("g", parent);
        Host* h = g->AddComponent<Host>();
        Journal j;
        h->StartRoutine(Ticker(&j, "tick"));
        e.Frame(kDt);
        ASSERT_EQ(j.size(), 1u);
        // Some cases destroy the object, so the raw pointer may be used afterwards only when this
        // handle still holds.
        Ref<GameObject> alive(g);
        c.end(e, g, h);
        e.Frame(kDt); // a destroy at the end of this frame may still let this frame's tick through
        const size_t ticks = j.size();
        // Switching everything back on must not bring the routine back: ending it is final, not a
        // pause.
        if (alive) {
            g->SetActive(true);
            parent->SetActive(true);
        }
        for (int i = 0; i < 5; ++i) e.Frame(kDt);
        EXPECT_EQ(j.size(), ticks);
        // One tick comes from the frame before the end and at most one more from the frame in
        // which a deferred destroy is carried out.
        EXPECT_LE(ticks, 2u);
        EXPECT_EQ(e.Routines().RunningCount(), 0u);
    }
}

TEST_F(RoutineTest, DisablingAComponentKeepsItsRoutines) {
    Journal j;
    host->StartRoutine(Ticker(&j, "tick"));
    // Disabling the component alone is not an end: the routine still ticks in each of the three
    // frames. Only deactivating the object or destroying one of the two ends it.
    host->SetEnabled(false);
    Run(3);
    EXPECT_EQ(j.size(), 3u);
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
    Journal j;
    go->SetActive(false);
    // The refused start returns an empty handle, and the routine's body is not run even up to its
    // first wait.
    EXPECT_FALSE(host->StartRoutine(Note(&j, "ran")));
    EXPECT_TRUE(j.empty());
}

// --- delayed calls ---

TEST_F(RoutineTest, InvokeRunsOnceAfterGameSeconds) {
    struct Case {
        const char* name;
        float seconds;
        float timeScale;
        uint64_t frame;
    };
    // The delay is counted in game time: 0.5 seconds is 30 frames at full speed and 60 at half
    // speed. A delay of exactly one step must fire in frame 1 and not slip to frame 2.
    const Case cases[] = {
        {"half a second", 0.5f, 1.0f, 30},
        {"half a second at half speed", 0.5f, 0.5f, 60},
        {"a frame's worth", kDt, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Host* h = GameObject::Create("h")->AddComponent<Host>();
        e.time.timeScale = c.timeScale;
        std::vector<uint64_t> calls;
        h->Invoke(
            "go", [&] { calls.push_back(e.time.frameCount); }, c.seconds);
        EXPECT_TRUE(h->IsInvoking("go"));
        EXPECT_FALSE(h->IsInvoking("other"));
        for (int i = 0; i < 150; ++i) e.Frame(kDt);
        // Comparing the whole list checks both the frame and the count: 150 frames leave ample
        // time for a second call to show up.
        EXPECT_EQ(calls, std::vector<uint64_t>{c.frame});
        EXPECT_FALSE(h->IsInvoking("go"));
    }
}

TEST_F(RoutineTest, CancelInvokeByNameOrAll) {
    Journal j;
    host->Invoke(
        "a", [&] { j.push_back("a"); }, 0.1f);
    host->Invoke(
        "b", [&] { j.push_back("b"); }, 0.1f);
    host->Invoke(
        "c", [&] { j.push_back("c"); }, 0.1f);
    // Cancelling by name takes effect at once and leaves the other names pending. Ten frames are
    // about 0.167 seconds, enough for the remaining 0.1 second calls to fire.
    host->CancelInvoke("a");
    EXPECT_FALSE(host->IsInvoking("a"));
    EXPECT_TRUE(host->IsInvoking("b"));
    Run(10);
    EXPECT_EQ(j, (Journal{"b", "c"}));
    host->Invoke(
        "d", [&] { j.push_back("d"); }, 0.1f);
    host->Invoke(
        "e", [&] { j.push_back("e"); }, 0.1f);
    host->CancelInvoke();
    Run(10);
    EXPECT_EQ(j, (Journal{"b", "c"}));
}

TEST_F(RoutineTest, InvokedCallCanInvokeAgainAndDestroyedOwnerIsSkipped) {
    int repeats = 0;
    // The function names itself by reference, so it must live until the last call. The first two
    // runs arm another call and the third does not; three delays of 0.1 seconds fit easily into
    // the 60 frames run.
    std::function<void()> again = [&] {
        if (++repeats < 3) host->Invoke("again", again, 0.1f);
    };
    host->Invoke("again", again, 0.1f);
    Run(60);
    EXPECT_EQ(repeats, 3);

    int calls = 0;
    Host* doomed = GameObject::Create("doomed")->AddComponent<Host>();
    doomed->Invoke(
        "x", [&] { ++calls; }, 0.1f);
    // The owner goes at the end of the next frame, long before the 0.1 seconds are up, so the
    // pending call must be dropped with it.
    engine.Destroy(doomed->gameObject().Root());
    Run(30);
    EXPECT_EQ(calls, 0);
}

// --- frame order ---

struct StageProbe : EngineSystem {
    explicit StageProbe(Engine&) {}
    Journal* j = nullptr;
    void Step(FrameStage stage, Engine&) override {
        // GetSystem builds the probe from the engine alone, so the journal is attached afterwards,
        // and steps before that are ignored.
        if (!j) return;
        switch (stage) {
        case FrameStage::Input: j->push_back("input stage"); break;
        case FrameStage::Render: j->push_back("render stage"); break;
        case FrameStage::EndOfFrame: j->push_back("end of frame stage"); break;
        default: break;
        }
    }
};

struct Stepper : Component {
    Journal* j = nullptr;
    void Update() override {
        j->push_back("Update");
        // The touch is queued before the frame begins, so seeing it here shows that the input
        // stage has handled it before any Update.
        if (Input::Get().TouchCount() > 0) j->push_back("touch seen in Update");
    }
    void LateUpdate() override { j->push_back("LateUpdate"); }
};

TEST_F(RoutineTest, FrameRunsStagesInTheDocumentedOrder) {
    Journal j;
    engine.GetSystem<StageProbe>().j = &j;
    auto* s = go->AddComponent<Stepper>();
    s->j = &j;
    float v = 0.0f;
    engine.GetSystem<TweenSystem>().To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).OnUpdate([&] {
        j.push_back("tween");
    });
    host->StartRoutine(Ticker(&j, "routine"));
    // A delay of 0.02 seconds is more than one step (about 0.017) and less than two (about 0.033),
    // so the call misses the first frame and falls into the one that is compared.
    host->Invoke(
        "call", [&] { j.push_back("delayed call"); }, 0.02f); // due in frame 2
    Run(1);
    j.clear();
    engine.GetSystem<Input>().QueueTouch(0, TouchEvent::Down, {1, 1});
    Run(1);
    EXPECT_EQ(j, (Journal{"input stage", "Update", "touch seen in Update", "routine", "tween", "delayed call",
                          "LateUpdate", "render stage", "end of frame stage"}));
}

} // namespace
