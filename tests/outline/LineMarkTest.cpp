/*
 * Checks how the two line marks appear and disappear by stepping a harness frame by frame and
 * reading the sprite's scale, alpha and active state. Both mark types run in one templated
 * fixture, and times are counted in frames of 0.05 seconds: a one-second animation takes 20 and a
 * delay of 0.3 takes 6. LineMark jumps to a fixed start state on each Show or Hide, while
 * EndLineMark carries on from its present state and cancels nothing.
 */
#include "engine/harness/EngineHarness.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenSystem.h"
#include "outline/EndLineMark.h"
#include "outline/LineMark.h"
#include <gtest/gtest.h>

namespace {

// 20 frames a second, so the delays and durations fall on whole frames.
constexpr float kFrame = 0.05f;

template <class Mark>
class MarkFixture : public ::testing::Test {
protected:
    // The harness member is constructed before this body runs, so its engine exists when the
    // object is created. The mark animates the sprite it is handed here.
    MarkFixture() {
        eng::GameObject* go = eng::GameObject::Create("Mark");
        sprite = go->AddComponent<eng::SpriteRenderer>();
        mark = go->AddComponent<Mark>();
        mark->motion.spriteRendererIn.Reset(sprite);
    }
    float Scale() const { return mark->transform().localScale.x; }
    float Alpha() const { return sprite->GetColor().a; }
    bool On() const { return mark->gameObject().ActiveSelf(); }
    void Frames(int n) { harness.Step(n); }
    void ExpectState(float scale, float alpha, bool on, float tol = 1e-4f) const {
        EXPECT_NEAR(Scale(), scale, tol);
        EXPECT_NEAR(Alpha(), alpha, tol);
        EXPECT_EQ(On(), on);
        EXPECT_EQ(sprite->GetColor().r, 1.0f); // only the alpha ever changes
    }

    eng::EngineHarness harness{kFrame};
    eng::SpriteRenderer* sprite = nullptr;
    Mark* mark = nullptr;
};

using LineMarkTest = MarkFixture<LineMark>;
using EndLineMarkTest = MarkFixture<EndLineMark>;

TEST_F(LineMarkTest, ShowWaitsItsDelayThenGrowsAndFadesIn) {
    struct ShowCase {
        const char* name;
        eng::AnimationCurve curve;
        float scaleAtHalf;
    };
    const ShowCase cases[] = {
        {"no curve: the default ease", {}, eng::EaseValue(eng::kDefaultEase, 0.5f)},
        {"a linear curve", eng::AnimationCurve::Linear(0, 0, 1, 1), 0.5f},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        mark->motion.showScaleCurve = c.curve;
        // Starts shown at full scale but switched off, so Show itself has to zero the scale and
        // alpha and switch the object on before its delay begins.
        mark->transform().localScale = {1, 1, 1};
        mark->gameObject().SetActive(false);
        mark->Show(0.3f);
        ExpectState(0, 0, true);
        Frames(6); // the delay
        ExpectState(0, 0, true);
        Frames(10); // half of the one-second animations
        // The fade names no ease, so the default applies whatever the scale curve.
        ExpectState(c.scaleAtHalf, eng::EaseValue(eng::kDefaultEase, 0.5f), true);
        Frames(10);
        ExpectState(1, 1, true);
        EXPECT_FALSE(mark->IsAnimating());
    }
}

TEST_F(LineMarkTest, AnimatedHideOfAnAppearingMarkJumpsToShownFirst) {
    mark->Show(0);
    // Five of the 20 frames: the mark is still growing when Hide arrives, so the jump to 1 can be
    // seen.
    Frames(5);
    ASSERT_LT(Scale(), 0.9f);
    mark->Hide(false);
    ExpectState(1, 1, true);
    Frames(10);
    EXPECT_GT(Scale(), 0.0f);
    EXPECT_LT(Scale(), 1.0f);
    EXPECT_TRUE(On());
    // The hide runs its full 20 frames from the shown state, and the object goes off at the end.
    Frames(10);
    ExpectState(0, 0, false);
}

TEST_F(LineMarkTest, ShowDuringAnAnimatedHideCancelsTheSwitchOff) {
    mark->Show(0);
    // One frame more than the animation needs, so the mark is fully shown.
    Frames(21);
    mark->Hide(false);
    Frames(10);
    mark->Show(0);
    ExpectState(0, 0, true);
    // The cancelled hide had ten frames left. Its switch-off would fall inside this loop, which
    // also covers the 20 frames of the new show.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        ASSERT_TRUE(On()) << "frame " << i;
    }
    ExpectState(1, 1, true);
}

TEST_F(LineMarkTest, InstantHideLeavesTheObjectOnAndNothingRunning) {
    mark->Show(0);
    Frames(21);
    mark->Hide(true);
    ExpectState(0, 0, true);
    EXPECT_FALSE(mark->IsAnimating());
    // Unlike the animated hide, no switch-off may follow later.
    Frames(30);
    ExpectState(0, 0, true);
}

TEST_F(LineMarkTest, FadeAndScaleKeepTheirOwnDurations) {
    // In frames, the fade in takes 4, the fade out 20 and the shrink 10.
    mark->motion.fadeInDuration = 0.2f;
    mark->motion.fadeOutDuration = 1.0f;
    mark->motion.hideScaleDuration = 0.5f;
    mark->Show(0.1f);
    Frames(2 + 4); // delay, then the whole fade in
    EXPECT_NEAR(Alpha(), 1.0f, 1e-5f);
    EXPECT_LT(Scale(), 1.0f);
    Frames(20);
    mark->Hide(false);
    Frames(10); // the shrink is over, the fade is not
    EXPECT_NEAR(Scale(), 0.0f, 1e-5f);
    EXPECT_GT(Alpha(), 0.0f);
    // Frame 18 of the hide. The object stays on until the fade ends at frame 20, although the
    // shrink finished at frame 10.
    Frames(8);
    EXPECT_TRUE(On());
    Frames(2);
    ExpectState(0, 0, false);
}

TEST_F(LineMarkTest, ADestroyedMarkStopsItsTweens) {
    mark->Show(0.2f);
    eng::Engine& engine = harness.GetEngine();
    // This destroys the sprite and the mark with the object, so neither pointer may be used from
    // here on.
    engine.DestroyImmediate(&mark->gameObject());
    Frames(30);
    EXPECT_EQ(harness.Tweens().ActiveCount(), 0);
}

TEST_F(EndLineMarkTest, ShowStartsFromWhereTheMarkIs) {
    mark->transform().localScale = {0.5f, 0.5f, 0.5f};
    mark->motion.SetAlpha(0.5f);
    mark->gameObject().SetActive(false);
    mark->Show(0.2f);
    ExpectState(0.5f, 0.5f, true);
    Frames(4);
    ExpectState(0.5f, 0.5f, true);
    // Half of the animation covers half of the remaining way by the ease, from 0.5 towards 1.
    Frames(10);
    ExpectState(0.5f + 0.5f * eng::EaseValue(eng::kDefaultEase, 0.5f),
                0.5f + 0.5f * eng::EaseValue(eng::kDefaultEase, 0.5f), true);
    Frames(10);
    ExpectState(1, 1, true);
}

TEST_F(EndLineMarkTest, HideWaitsThenSwitchesOffAfterTheFade) {
    mark->Show(0);
    Frames(21);
    mark->motion.fadeOutDuration = 0.5f;
    mark->Hide(0.2f);
    Frames(4);
    ExpectState(1, 1, true);
    // Four frames of delay and nine of the ten-frame fade: one frame before the switch-off.
    Frames(9);
    EXPECT_TRUE(On());
    Frames(1);
    EXPECT_FALSE(On());
    EXPECT_NEAR(Alpha(), 0.0f, 1e-5f);
    EXPECT_GT(Scale(), 0.0f); // the one-second shrink is still running
    // The shrink completes although its object is already off.
    Frames(10);
    EXPECT_NEAR(Scale(), 0.0f, 1e-5f);
}

TEST_F(EndLineMarkTest, NothingRunningIsCancelled) {
    mark->transform().localScale = {0, 0, 0};
    mark->Show(0);
    Frames(5);
    const float before = Scale();
    // The delay is ten frames, so five frames later the hide has not begun and the show must still
    // be running.
    mark->Hide(0.5f);
    Frames(5); // inside the hide's delay the show keeps growing
    EXPECT_GT(Scale(), before);
    Frames(30);
    EXPECT_FALSE(On());
}

} // namespace
