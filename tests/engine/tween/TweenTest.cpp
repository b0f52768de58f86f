/*
 * Runs the tween system inside a real engine, one fixed frame at a time, and checks values,
 * callbacks and handles after a known number of frames. A test makes a tween from a getter, a
 * setter and an end value, steps the engine with Run, then reads the variable the setter wrote.
 * The later tests cover kills from inside callbacks, handles that outlive their tween or engine,
 * and tweens on transforms. Order matters throughout: tweens made earlier are stepped earlier
 * within a frame, and a tween made during a frame takes its first step in the next one.
 */
#include "engine/core/Mathf.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/TweenSystem.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

// At this step 30 frames make 0.5 s and 60 make 1 s, which is how the frame counts below are
// chosen.
constexpr float kDt = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    // A float tween 0 -> 10 over duration on `value`.
    Tween Value(float duration, float end = 10.0f) {
        // No start value is passed: the system reads it through the getter when the tween begins.
        // The address of value is the target key.
        return tweens.To([this] { return value; }, [this](float v) { value = v; }, end, duration, &value);
    }

    Engine engine;
    // Initialised from engine, so it has to be declared after it.
    TweenSystem& tweens = engine.GetSystem<TweenSystem>();
    float value = 0.0f;
};

// One row: a 1 s tween with this ease and delay, and the value expected after the given number of
// frames.
struct TimedCase {
    const char* name;
    Ease ease;
    float delay;
    int frames;
    float expected; // for 0 -> 10 over 1 s
};

// Time after the delay is what counts. With a delay of 0.5 s + 1/120 s, 31 frames leave 1/120 s of
// play, so the linear value is 10/120: the part of the frame left over after the delay isn't lost.
TEST_F(TweenTest, DelayAndEaseGiveKnownValues) {
    auto at = [](Ease e, float t) { return 10.0f * EaseValue(e, t); };
    const TimedCase cases[] = {
        {"first step adds a whole frame", Ease::Linear, 0.0f, 1, 10.0f / 60.0f},
        {"default ease, half way", kDefaultEase, 0.0f, 30, 7.5f},
        {"in quad, quarter", Ease::InQuad, 0.0f, 15, 0.625f},
        {"in-out sine, quarter", Ease::InOutSine, 0.0f, 15, at(Ease::InOutSine, 0.25f)},
        {"out back overshoots", Ease::OutBack, 0.0f, 30, at(Ease::OutBack, 0.5f)},
        {"still delayed", Ease::Linear, 0.5f, 29, 0.0f},
        {"delay just over", Ease::Linear, 0.5f, 30, 0.0f},
        {"delay then a frame", Ease::Linear, 0.5f, 31, 10.0f / 60.0f},
        {"delay then half way", Ease::OutQuad, 0.5f, 60, 7.5f},
        {"delay ends mid-frame, the rest of it plays", Ease::Linear, 0.5f + 1.0f / 120.0f, 31, 10.0f / 120.0f},
        {"done", Ease::OutBack, 0.25f, 75, 10.0f},
        {"past the end stays", Ease::InOutQuad, 0.0f, 200, 10.0f},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        value = -1.0f; // the start value is read when the tween begins, after its delay
        Tween t = Value(1.0f).SetDelay(c.delay);
        // Rows with the default ease skip the call, so they test what a tween does when no ease
        // was set.
        if (c.ease != kDefaultEase) t.SetEase(c.ease);
        // Had -1 been taken as the start, the half-way row would give -1 + 11 * 0.75 = 7.25
        // instead of 7.5.
        value = 0.0f;
        Run(c.frames);
        EXPECT_NEAR(value, c.expected, 1e-4f);
        // Some rows stop before their tween ends; left alive, it would go on writing value during
        // the next row.
        tweens.KillAll();
    }
}

TEST_F(TweenTest, CreatedDuringAFrameStartsOnTheNextOne) {
    struct Starter : Component {
        TweenSystem* tw = nullptr;
        float* v = nullptr;
        void Start() override {
            tw->To([this] { return *v; }, [this](float x) { *v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
        }
    };
    auto* s = GameObject::Create("s")->AddComponent<Starter>();
    // Setting these after AddComponent is early enough because Start waits for the first frame.
    s->tw = &tweens;
    s->v = &value;
    Run(1); // Start runs in this frame and makes the tween
    EXPECT_EQ(value, 0.0f);
    Run(1);
    EXPECT_NEAR(value, 1.0f / 60.0f, 1e-6f);
}

TEST_F(TweenTest, EndsExactlyOnItsValueThenCompletes) {
    // From 0.7 to 0.1, a plain a + (b - a) * 1 lands one float step off 0.1.
    value = 0.7f;
    int completions = 0;
    float seenInComplete = 0.0f;
    // Starts as true, the opposite of what is expected, so the check below also fails if the
    // callback doesn't run.
    bool activeInComplete = true;
    Tween t = Value(0.5f, 0.1f);
    // Captures t by reference, so the callback can ask the handle about its own tween while that
    // tween completes.
    t.OnComplete([&] {
        ++completions;
        seenInComplete = value;
        activeInComplete = t.IsActive();
    });
    Run(29);
    EXPECT_TRUE(t.IsActive());
    EXPECT_GT(value, 0.1f);
    EXPECT_EQ(completions, 0);
    Run(1); // 30 frames of 1/60 make the 0.5 s
    // An exact comparison: the last step has to deliver the end value itself, not an interpolation
    // that lands next to it.
    EXPECT_EQ(value, 0.1f);
    EXPECT_EQ(seenInComplete, 0.1f);
    EXPECT_FALSE(activeInComplete);
    EXPECT_FALSE(t.IsActive());
    Run(10);
    EXPECT_EQ(completions, 1);
}

struct LoopCase {
    const char* name;
    LoopType type;
    // Counts single passes, so a yoyo out and back is 2; -1 repeats without end.
    int loops;
    int frames;
    float expected;
    bool completed;
};

// In the endless rows 6015 frames are 200 full passes of 30 plus 15 frames. Pass 201 runs forwards
// in both loop types, so both are half way, at 5. An odd number of yoyo passes ends at the far
// value, an even number back at the start.
TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    // Linear 0 -> 10 over 0.5 s (30 frames).
    const LoopCase cases[] = {
        {"yoyo out", LoopType::Yoyo, 2, 30, 10.0f, false},
        {"yoyo coming back", LoopType::Yoyo, 2, 45, 5.0f, false},
        {"yoyo back home", LoopType::Yoyo, 2, 60, 0.0f, true},
        {"yoyo three ends away", LoopType::Yoyo, 3, 90, 10.0f, true},
        {"restart second loop", LoopType::Restart, 3, 45, 5.0f, false},
        {"restart not yet done", LoopType::Restart, 3, 89, 10.0f * 29.0f / 30.0f, false},
        {"restart done", LoopType::Restart, 3, 90, 10.0f, true},
        {"endless yoyo keeps going", LoopType::Yoyo, -1, 6015, 5.0f, false},
        {"endless restart keeps going", LoopType::Restart, -1, 6015, 5.0f, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        value = 0.0f;
        int completions = 0;
        Tween t = Value(0.5f).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
        Run(c.frames);
        EXPECT_NEAR(value, c.expected, 1e-3f);
        // OnComplete belongs to the whole tween and fires after the last pass, not once per pass.
        EXPECT_EQ(completions, c.completed ? 1 : 0);
        EXPECT_EQ(t.IsActive(), !c.completed);
        tweens.KillAll();
    }
}

TEST_F(TweenTest, YoyoPlaysTheEaseBackwardsOnTheWayBack) {
    Value(1.0f).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
    Run(60 + 15); // a quarter into the way back
    // The way back runs the ease's time from 1 down to 0.75, which gives 10 * 0.75 * 0.75 = 5.625.
    // Easing the return as a fresh InQuad would give 10 * (1 - 0.0625) = 9.375.
    EXPECT_NEAR(value, 10.0f * EaseValue(Ease::InQuad, 0.75f), 1e-3f);
}

TEST_F(TweenTest, EndlessLoopNeverCompletesEvenWhenKilledWithComplete) {
    int completions = 0;
    Tween t = Value(0.25f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    Run(60 * 120);
    EXPECT_TRUE(t.IsActive());
    const float before = value;
    // An endless tween has no last value to jump to, so asking for completion acts as a plain
    // kill: the value stays and no callback runs.
    t.Kill(true);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(value, before);
    Run(30);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(value, before);
}

struct KillCase {
    const char* name;
    float delay;
    int framesBeforeKill;
    bool complete;
    float expected;
    int completions;
};

// Kill(true) skips whatever is left of both delay and duration, writes the end value and fires
// OnComplete, even if no frame has run yet. Kill(false) leaves the value where it was: after 30
// frames OutQuad is at 7.5.
TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
    const KillCase cases[] = {
        {"kill leaves value, no completion", 0.0f, 30, false, 7.5f, 0},
        {"kill before the first step", 0.0f, 0, false, 0.0f, 0},
        {"kill during the delay", 0.5f, 10, false, 0.0f, 0},
        {"complete jumps to the end", 0.0f, 30, true, 10.0f, 1},
        {"complete during the delay", 0.5f, 10, true, 10.0f, 1},
        {"complete before the first step", 0.0f, 0, true, 10.0f, 1},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        value = 0.0f;
        int completions = 0;
        Tween t = Value(1.0f).SetDelay(c.delay).OnComplete([&] { ++completions; });
        Run(c.framesBeforeKill);
        t.Kill(c.complete);
        EXPECT_FALSE(t.IsActive());
        // Long enough for the longest row, 0.5 s of delay plus 1 s of play, to finish if the kill
        // had not worked.
        Run(90);
        EXPECT_NEAR(value, c.expected, 1e-4f);
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(TweenTest, KillAllByTargetSparesOthers) {
    float a = 0.0f, b = 0.0f;
    int doneA = 0, doneB = 0;
    // Just the addresses serve as keys, so the equal contents don't matter.
    const int keyA = 0, keyB = 0;
    // Capturing a reference parameter by reference binds to the caller's variable, so these
    // lambdas stay valid after make returns.
    auto make = [&](float& v, const void* key, int& done) {
        return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.5f, key).OnComplete([&done] { ++done; });
    };
    Tween a1 = make(a, &keyA, doneA);
    Tween a2 = tweens.DelayedCall(0.2f, [&] { ++doneA; }).SetTarget(&keyA);
    Tween b1 = make(b, &keyB, doneB);
    // 10 frames are fewer than the 12 that make 0.2 s, so the delayed call is still waiting and is
    // one of the 2 tweens killed below.
    Run(10);
    EXPECT_TRUE(tweens.IsTweening(&keyA));
    EXPECT_EQ(tweens.KillAll(&keyA), 2);
    // A null key matches nothing, although the tween on b is still running.
    EXPECT_EQ(tweens.KillAll(nullptr), 0);
    EXPECT_FALSE(tweens.IsTweening(&keyA));
    EXPECT_FALSE(a1.IsActive());
    EXPECT_FALSE(a2.IsActive());
    EXPECT_TRUE(b1.IsActive());
    const float frozen = a;
    Run(60);
    EXPECT_EQ(a, frozen);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(doneB, 1);
}

// Kills issued from inside callbacks, of the calling tween and of others, before
// and after them in the update order.
TEST_F(TweenTest, KillFromOwnOnUpdateStopsAtOnce) {
    int completions = 0, updates = 0;
    Tween t = Value(1.0f).SetEase(Ease::Linear);
    t.OnUpdate([&] {
         if (++updates == 10) t.Kill();
     }).OnComplete([&] { ++completions; });
    Run(120);
    // The tenth update kills the tween, and no eleventh follows. The value keeps what the tenth
    // step wrote, 10 * 10 / 60.
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(completions, 0);
    EXPECT_NEAR(value, 10.0f * 10.0f / 60.0f, 1e-4f);
}

TEST_F(TweenTest, CompleteFromOwnOnUpdateRunsCompletionOnce) {
    int completions = 0, updates = 0;
    Tween t = Value(1.0f);
    // The jump to the end calls OnUpdate again, so this callback runs while a Kill(true) is
    // already in progress. The kills made there, and the second one here, must do nothing, or
    // updates would pass 2 and completion could fire twice.
    t.OnUpdate([&] {
         ++updates;
         t.Kill(true);
         t.Kill(true);
     }).OnComplete([&] { ++completions; });
    Run(5);
    EXPECT_EQ(updates, 2); // the first step, then the jump to the end
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, KillFromOnCompleteOfAnotherTween) {
    float other = 0.0f;
    int otherDone = 0;
    // Declared before the callback that captures it by reference and assigned afterwards; the
    // callback reads it only when first completes, by which time it holds the real handle.
    Tween later; // updated after the first, in the same frame it completes
    Tween earlier = tweens.To([&] { return other; }, [&](float v) { other = v; }, 5.0f, 2.0f);
    Tween first = Value(0.5f).OnComplete([&] {
        later.Kill();
        earlier.Kill();
        first.Kill(); // already complete: nothing
    });
    later = tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 0.5f).OnComplete([&] { ++otherDone; });
    Run(60);
    EXPECT_FALSE(later.IsActive());
    EXPECT_FALSE(earlier.IsActive());
    // Both tweens last 0.5 s and would end in the same frame. The one on value is stepped first,
    // and its callback kills the other before that one's last step.
    EXPECT_EQ(otherDone, 0);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, KillFromOnUpdateOfAnotherTweenBeforeAndAfterIt) {
    float x = 0.0f, y = 0.0f;
    int updatesX = 0, updatesY = 0;
    Tween tx = tweens.To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1.0f).OnUpdate([&] { ++updatesX; });
    Tween killer = Value(1.0f);
    Tween ty = tweens.To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1.0f).OnUpdate([&] { ++updatesY; });
    killer.OnUpdate([&] {
        // In the third frame tx has already made its third step, while ty, made after the killer,
        // has made two and is still waiting for its third.
        if (updatesX == 3) {
            tx.Kill();
            ty.Kill(true);
            // updatesX stays at 3 once tx is dead, so without this the condition would hold again
            // in each later frame.
            killer.Kill();
        }
    });
    Run(30);
    EXPECT_EQ(updatesX, 3);
    EXPECT_EQ(updatesY, 2 + 1); // two plain steps, then the completing jump
    EXPECT_EQ(y, 1.0f);
    EXPECT_FALSE(killer.IsActive());
}

TEST_F(TweenTest, OnCompleteCanStartANewTween) {
    Tween second;
    Tween first = Value(0.25f).OnComplete([&] {
        second = tweens.To([this] { return value; }, [this](float v) { value = v; }, 0.0f, 0.25f).SetEase(Ease::Linear);
    });
    Run(15);
    // The second tween already exists here, made inside the callback of frame 15, but it hasn't
    // been stepped yet, so value is still exactly the first one's end.
    EXPECT_EQ(value, 10.0f);
    ASSERT_TRUE(second.IsActive());
    Run(1); // starts the frame after it was made
    // The second tween read 10 as its start and lasts 15 frames, so one step takes off 10/15.
    EXPECT_NEAR(value, 10.0f - 10.0f / 15.0f, 1e-4f);
    Run(14);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(first.IsActive());
}

TEST_F(TweenTest, StaleHandleStaysInactiveAfterSlotReuse) {
    Tween old = Value(0.1f);
    // 0.1 s is 6 frames, so the tween has ended and its record is free for the next one.
    Run(10);
    ASSERT_FALSE(old.IsActive());
    float other = 0.0f;
    Tween fresh = tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
    ASSERT_TRUE(fresh.IsActive());
    // The same record now serves `fresh`; the old handle must not reach it.
    old.SetDelay(5.0f).SetLoops(-1).OnComplete([] { FAIL() << "stale completion"; });
    old.Kill(true);
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old == fresh);
    // If the old handle had reached the new tween, a 5 s delay and endless loops would keep other
    // from arriving at 1 here.
    Run(60);
    EXPECT_EQ(other, 1.0f);
    EXPECT_FALSE(fresh.IsActive());
    EXPECT_FALSE(Tween{}.IsActive());
}

TEST_F(TweenTest, UnscaledTweensIgnoreTimeScale) {
    float game = 0.0f, real = 0.0f;
    int realCalls = 0;
    tweens.To([&] { return game; }, [&](float v) { game = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return real; }, [&](float v) { real = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetUnscaledTime();
    tweens.DelayedCall(0.5f, [&] { ++realCalls; }).SetUnscaledTime();
    // Half speed gives the scaled tween 0.25 s in 30 frames, while the unscaled one gets the full
    // 0.5 s, as does the delayed call. At scale 0 the first stands still and the second still
    // finishes.
    engine.time.timeScale = 0.5f;
    Run(30);
    EXPECT_NEAR(game, 0.25f, 1e-4f);
    EXPECT_NEAR(real, 0.5f, 1e-4f);
    EXPECT_EQ(realCalls, 1);
    engine.time.timeScale = 0.0f;
    Run(30);
    EXPECT_NEAR(game, 0.25f, 1e-4f);
    EXPECT_EQ(real, 1.0f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    value = 0.0f;
    Value(1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Run(15);
    value = 4.0f; // changed by someone else during the delay
    Run(15 + 30);
    // Starting from 4, half of the way to 10 adds 3. A start taken at creation would give 5.
    EXPECT_NEAR(value, 7.0f, 1e-3f);
}

// Both tweens write the same variable and end in the same frame, so the value left over shows
// whose write came last.
TEST_F(TweenTest, LaterTweenOfTheSamePropertyWins) {
    Value(1.0f, 10.0f).SetEase(Ease::Linear);
    Value(1.0f, -10.0f).SetEase(Ease::Linear);
    Run(60);
    EXPECT_EQ(value, -10.0f);
}

TEST_F(TweenTest, CurveEaseShapesTheValue) {
    const AnimationCurve curve{{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.8f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    // The curve has a key of 0.8 at time 0.5, and the curve's value replaces the ease, so half way
    // is 8.
    Tween t = Value(1.0f).SetEase(curve);
    Run(30);
    EXPECT_NEAR(value, 8.0f, 1e-3f);
    // Without the kill this tween would keep writing value alongside the next one.
    t.Kill();
    value = 0.0f;
    // An empty curve evaluates to 0, which would hold the value at its start; falling back to
    // OutQuad gives 7.5 half way.
    Value(1.0f).SetEase(AnimationCurve{}); // no keys: the default ease
    Run(30);
    EXPECT_NEAR(value, 7.5f, 1e-3f);
}

TEST_F(TweenTest, GenericToCoversVectorAndColourTypes) {
    Vec2 v2{};
    Vec3 v3{};
    Vec4 v4{};
    Color c{0, 0, 0, 0};
    tweens.To([&] { return v2; }, [&](Vec2 v) { v2 = v; }, Vec2{2, 4}, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return v3; }, [&](Vec3 v) { v3 = v; }, Vec3{2, 4, 6}, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return v4; }, [&](Vec4 v) { v4 = v; }, Vec4{2, 4, 6, 8}, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return c; }, [&](Color v) { c = v; }, Color{1, 1, 1, 1}, 1.0f).SetEase(Ease::Linear);
    Run(30);
    // Checks the last component of each type, the one an interpolation that stops short would
    // miss.
    EXPECT_NEAR(v2.y, 2.0f, 1e-4f);
    EXPECT_NEAR(v3.z, 3.0f, 1e-4f);
    EXPECT_NEAR(v4.w, 4.0f, 1e-4f);
    EXPECT_NEAR(c.a, 0.5f, 1e-4f);
    Run(30);
    EXPECT_EQ(v4, (Vec4{2, 4, 6, 8}));
    EXPECT_EQ(c, (Color{1, 1, 1, 1}));
}

TEST_F(TweenTest, LinkedObjectDestroyedStopsSilently) {
    GameObject* go = GameObject::Create("owner");
    int completions = 0;
    // The setter writes to the fixture, not to the object, so the link alone ties the tween to the
    // object's life.
    Tween t = Value(0.5f).SetLink(go).OnComplete([&] { ++completions; });
    Run(10);
    engine.Destroy(go);
    Run(1); // still alive through this frame's tween step
    // 51 frames in total, well past the 30 the tween needs, so a tween that survived would have
    // completed.
    Run(40);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_LT(value, 10.0f);
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsTime) {
    int calls = 0;
    Tween t = tweens.DelayedCall(0.5f, [&] { ++calls; });
    Run(29);
    EXPECT_EQ(calls, 0);
    Run(1);
    EXPECT_EQ(calls, 1);
    Run(60);
    EXPECT_EQ(calls, 1);
    Tween killed = tweens.DelayedCall(0.1f, [&] { ++calls; });
    killed.Kill();
    Run(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t.IsActive());
}

// A handle may be kept longer than the engine. Afterwards it reads as inactive, and its calls do
// nothing: a Kill(true) that still worked would write 1 into v.
TEST(TweenLifetime, HandleOutlivingItsEngineReadsInactive) {
    Tween t;
    float v = 0.0f;
    {
        Engine engine;
        t = engine.GetSystem<TweenSystem>().To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
        EXPECT_TRUE(t.IsActive());
    }
    EXPECT_FALSE(t.IsActive());
    t.Kill(true);
    t.SetEase(Ease::Linear);
    EXPECT_EQ(v, 0.0f);
}

// Builds its own engine so that the test decides when it is torn down. The 10 s tween is still
// running at that point, so OnDestroy asks for its completion; the count stays 0 only if the tween
// was stopped first.
TEST(TweenLifetime, ShutdownStopsTweensBeforeComponentsAreDestroyed) {
    struct Holder : Component {
        Tween tween;
        float v = 0.0f;
        int* completions = nullptr;
        void Start() override {
            tween = TweenSystem::Get()
                        .To([this] { return v; }, [this](float x) { v = x; }, 1.0f, 10.0f)
                        .OnComplete([c = completions] { ++*c; });
        }
        // Completing here would write into a component being torn down.
        void OnDestroy() override { tween.Kill(true); }
    };
    int completions = 0;
    auto engine = std::make_unique<Engine>();
    Holder* h = GameObject::Create("h")->AddComponent<Holder>();
    h->completions = &completions;
    engine->Frame(kDt);
    ASSERT_TRUE(h->tween.IsActive());
    engine.reset();
    EXPECT_EQ(completions, 0);
}

// --- transforms ---

class TransformTweenTest : public TweenTest {
protected:
    // The base fixture, and with it the engine, is constructed before this member, so an engine
    // exists when Create runs.
    GameObject* go = GameObject::Create("moved");
    Transform& tr = go->transform;
};

// Move works in world space. The child starts at world x 100 through its parent and heads for 0,
// so half way it is at 50, and at the end its local x is -100 to cancel the parent's offset.
TEST_F(TransformTweenTest, MovesScalesInLocalAndWorldSpace) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform.localPosition = {100, 0, 0};
    GameObject* child = GameObject::Create("child", parent);
    tweens.Move(child->transform, {0, 10, 0}, 0.5f).SetEase(Ease::Linear);
    tweens.LocalMove(tr, {4, 8, 0}, 0.5f).SetEase(Ease::Linear);
    tweens.LocalScale(tr, 3.0f, 0.5f).SetEase(Ease::Linear);
    Run(15);
    EXPECT_NEAR(child->transform.GetPosition().x, 50.0f, 1e-3f);
    EXPECT_NEAR(tr.localPosition.y, 4.0f, 1e-4f);
    EXPECT_NEAR(tr.localScale.z, 2.0f, 1e-4f);
    Run(15);
    EXPECT_NEAR(child->transform.GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(child->transform.localPosition.x, -100.0f, 1e-4f);
    EXPECT_EQ(tr.localPosition, (Vec3{4, 8, 0}));
    EXPECT_EQ(tr.localScale, (Vec3{3, 3, 3}));
}

struct RotateCase {
    const char* name;
    float startDegrees;
    float targetDegrees;
    RotateMode mode;
    float halfwayDegrees; // compared modulo 360
    float endDegrees;
};

// From 10 to 350, Shortest turns by -20 and passes 0, while Direct turns by +340 and passes 180.
// Relative adds its angle to the start: 30 plus half of 90 is 75. Each row runs its full 60
// frames, so no tween is left for the next.
TEST_F(TransformTweenTest, RotatesAboutZByMode) {
    const RotateCase cases[] = {
        {"shortest across 180", 170.0f, -170.0f, RotateMode::Shortest, 180.0f, -170.0f},
        {"shortest the short way down", 10.0f, 350.0f, RotateMode::Shortest, 0.0f, -10.0f},
        {"direct takes the long way", 10.0f, 350.0f, RotateMode::Direct, 180.0f, -10.0f},
        {"direct full turn", 0.0f, 360.0f, RotateMode::Direct, 180.0f, 0.0f},
        {"relative by 90", 30.0f, 90.0f, RotateMode::Relative, 75.0f, 120.0f},
        {"relative one and a half turns", 0.0f, 540.0f, RotateMode::Relative, 270.0f, 180.0f},
    };
    for (const RotateCase& c : cases) {
        SCOPED_TRACE(c.name);
        tr.localRotation = Quaternion::FromZ(c.startDegrees);
        tweens.LocalRotateZ(tr, c.targetDegrees, 1.0f, c.mode).SetEase(Ease::Linear);
        Run(30);
        // A rotation doesn't keep whole turns, so 350 may read back as -10; DeltaAngle compares
        // the two as equal.
        EXPECT_NEAR(Mathf::DeltaAngle(tr.localRotation.ZDegrees(), c.halfwayDegrees), 0.0f, 0.05f);
        Run(30);
        EXPECT_NEAR(Mathf::DeltaAngle(tr.localRotation.ZDegrees(), c.endDegrees), 0.0f, 0.05f);
    }
}

// A full turn ends where it began, so only the stops in between show that it turned at all, and in
// which direction. The third stop, 270, is written as -90.
TEST_F(TransformTweenTest, RelativeSpinGoesThroughEveryQuarter) {
    tweens.LocalRotateBy(tr, 360.0f, 1.0f).SetEase(Ease::Linear);
    const float expected[] = {90.0f, 180.0f, -90.0f, 0.0f};
    for (float e : expected) {
        Run(15);
        EXPECT_NEAR(Mathf::DeltaAngle(tr.localRotation.ZDegrees(), e), 0.0f, 0.05f);
    }
}

TEST_F(TransformTweenTest, DestroyedObjectStopsItsTweensSilently) {
    int completions = 0;
    Tween move = tweens.LocalMove(tr, {10, 0, 0}, 0.5f).OnComplete([&] { ++completions; });
    Tween spin = tweens.LocalRotateZ(tr, 90.0f, 0.5f).OnComplete([&] { ++completions; });
    Run(5);
    // From here on tr refers to a destroyed object, so the test uses just the handles. Kill(true)
    // must not write through the old transform either.
    engine.DestroyImmediate(go);
    Run(1);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(spin.IsActive());
    move.Kill(true);
    Run(60);
    EXPECT_EQ(completions, 0);
}

TEST_F(TransformTweenTest, TransformIsTheTargetKey) {
    Tween a = tweens.LocalMove(tr, {10, 0, 0}, 1.0f);
    Tween b = tweens.LocalScale(tr, 2.0f, 1.0f);
    Tween other = tweens.LocalMove(GameObject::Create("other")->transform, {1, 0, 0}, 1.0f);
    // No key was passed: the transform tweens use the address of their transform, which lets
    // KillAll stop both the move and the scale.
    EXPECT_EQ(a.Target(), &tr);
    EXPECT_EQ(tweens.KillAll(&tr), 2);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    EXPECT_TRUE(other.IsActive());
}

} // namespace
