/*
 * Checks how a finger that is held, moved or lifted turns into drawing, first along outlines and
 * then inside a colour area. The Begin methods load a level with one straight outline and one area
 * and step until the pencil has settled; the one for colouring also traces the outline and picks a
 * colour. From there a test changes the finger, steps the engine and compares the controller's
 * speed, distance, target or drawn length with values worked out for 60 frames per second. The
 * number of steps matters, since a lifted finger still traces for one frame and is judged in the
 * next.
 */
#include "area/ColorArea.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PolygonCollider2D.h"
#include "outline/LineMark.h"
#include "outline/MasterOutline.h"
#include "presentation/CoolEffect.h"
#include "presentation/PencilController.h"
#include "tests/game/PlayTestSupport.h"

using eng::Vec2;

namespace {

// One straight outline from (-length/2, 0) to (length/2, 0) and one area.
testlevels::Level StraightLine(float length) {
    testlevels::Level l;
    l.Outline("line", testlevels::LineSpline({-length * 0.5f, 0.0f}, {length * 0.5f, 0.0f}));
    // The area is 40 by 30 around the origin, so its right edge lies at x = 20, which the tests
    // with and without the colour bound rely on.
    l.Area("area", {-20, -15, 20, 15});
    return l;
}

} // namespace

class LineModeTest : public PlayFixture {
protected:
    // Called by the tests themselves, as the length differs. A failing ASSERT in here leaves this
    // helper but not the test that called it.
    void Begin(float length) {
        StartWith({StraightLine(length)});
        ASSERT_TRUE(player->WaitForLoading());
        Step(30); // the pencil reaches the start
    }
    MasterOutline& Outline() { return *Controller().CurrentMasterOutline(); }
    PencilController& Pencil() { return *Controller().pencilInstance; }
    // Used as a counter: tests compare the index before and after a release, so its starting value
    // does not matter.
    int Praises() { return Controller().coolEffect->currentWordIndex; }
    // Holds a finger down until the pencil lands on the paper.
    void HoldUntilContact() {
        harness->TouchDown(0, {360, 700});
        ASSERT_TRUE(harness->RunUntil([this] { return Pencil().ContactPaper(); }, 2.0f));
    }
    // Returns with the finger still down. The drawn length is looked at between frames, so it can
    // be past `drawn` by up to one frame's travel.
    void HoldUntilDrawn(float drawn) {
        HoldUntilContact();
        ASSERT_TRUE(harness->RunUntil([&] { return Outline().GetDrawLength() >= drawn; }, 10.0f));
    }
};

TEST_F(LineModeTest, SpeedRampsFromTheReleaseSpeedByThreeHundredPerSecondToSixty) {
    Begin(90.0f);
    Step(); // a frame without touch sets the release speed
    EXPECT_EQ(Controller().DrawSpeed(), Script::kReleaseDrawSpeed);
    HoldUntilContact();
    // The drop completes inside the tween step, so the first traced frame is the next one.
    float distance = Controller().CurrentLineDrawDistance();
    float expected = Script::kReleaseDrawSpeed;
    for (int frame = 1; frame <= 12; ++frame) {
        Step();
        // The speed is raised before the pencil moves, so the distance of a frame is checked
        // against the new speed. Comparing frame by frame also keeps rounding errors from adding
        // up over the twelve frames.
        expected = std::min(expected + Script::kDrawAcceleration / 60.0f, Script::kMaxDrawSpeed);
        EXPECT_NEAR(Controller().DrawSpeed(), expected, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(Controller().CurrentLineDrawDistance() - distance, expected / 60.0f, 1e-4f) << "frame " << frame;
        distance = Controller().CurrentLineDrawDistance();
    }
    // Top speed after 0.15 s of tracing (9 frames).
    EXPECT_EQ(Controller().DrawSpeed(), Script::kMaxDrawSpeed);
    harness->TouchUp(0);
    // The first step still traces; the second is the first without a touch and puts the speed
    // back.
    Step(2);
    EXPECT_EQ(Controller().DrawSpeed(), Script::kReleaseDrawSpeed);
}

TEST_F(LineModeTest, ReleaseAfterTheEndCountsWhereverThePencilIsButPraisesOnlyWithinEight) {
    struct Case {
        float fromEnd;
        bool praised;
    };
    // 7.9 and 8.0 sit on either side of the limit, and 8 itself no longer earns praise. The line
    // ends at x = 15, so the pencil is put at about 22.9, 23 and 35.
    for (const Case c : {Case{7.9f, true}, Case{8.0f, false}, Case{20.0f, false}}) {
        SCOPED_TRACE(c.fromEnd);
        // Each case needs an outline nobody has drawn on, so it gets its own engine and user
        // record.
        Restart();
        Begin(30.0f);
        HoldUntilContact();
        ASSERT_TRUE(harness->RunUntil([this] { return Outline().IsCompleted(); }, 5.0f));
        EXPECT_FALSE(Controller().OutlineCompleted()) << "finished only at the release";
        harness->TouchUp(0);
        Step(); // the lifting frame still traces
        // Moved between the two steps on purpose: the lifting frame has done its tracing, and the
        // next step judges the release from where the pencil is now.
        Pencil().SetPosition(Outline().GetEndPosition() + Outline().GetEndDirection() * c.fromEnd);
        const int before = Praises();
        Step(); // the release is judged
        EXPECT_TRUE(Controller().OutlineCompleted());
        EXPECT_EQ(Praises() - before, c.praised ? 1 : 0);
    }
}

TEST_F(LineModeTest, ReleaseNearTheEndOfAnUnfinishedOutline) {
    struct Case {
        float length;
        float drawn; // lifted once this much is drawn (the lifting frame adds about one more)
        bool finished;
    };
    // Finishing needs both conditions, and the two failing cases break one each. The line of 13
    // has only a few units left but too little drawn; the line of 40 has about 20 drawn but also
    // about 20 left.
    const Case cases[] = {
        {25.0f, 19.0f, true},  // 5 from the end with 20 drawn
        {13.0f, 6.5f, false},  // near the end but 8 or less drawn
        {40.0f, 19.0f, false}, // more than 8 from the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Restart();
        Begin(c.length);
        HoldUntilDrawn(c.drawn);
        const int before = Praises();
        harness->TouchUp(0);
        Step(); // the lifting frame still traces
        ASSERT_FALSE(Outline().IsCompleted()) << "reached the end by itself";
        // Holds because the outline is straight: the direct distance to the end is then the same
        // as the length still to be drawn.
        EXPECT_NEAR(Vec2::Distance(Outline().GetCurrentPosition(), Outline().GetEndPosition()),
                    c.length - Outline().GetDrawLength(), 1e-3f);
        // The release is judged in this step. For the first case it completes the outline although
        // the finger stopped short of the end.
        Step();
        EXPECT_EQ(Outline().IsCompleted(), c.finished);
        EXPECT_EQ(Controller().OutlineCompleted(), c.finished);
        EXPECT_EQ(Praises() - before, c.finished ? 1 : 0);
        if (!c.finished) {
            // The next touch continues the same outline.
            const float drawn = Outline().GetDrawLength();
            // The pencil has to come down again before tracing goes on, so the wait for contact is
            // repeated.
            HoldUntilContact();
            Step(3);
            EXPECT_GT(Outline().GetDrawLength(), drawn);
            EXPECT_EQ(Controller().currentMasterOutlineIndex(), 0);
        }
    }
}

TEST_F(LineModeTest, EndMarkShowsAfterSevenOrHalfAShortOutline) {
    for (const float length : {90.0f, 10.0f}) {
        SCOPED_TRACE(length);
        Restart();
        Begin(length);
        // For the outline of length 10, half the length is 5; for the one of 90 it is 45, and the
        // constant is the smaller value.
        const float threshold = std::min(Script::kEndMarkDistance, length * 0.5f);
        HoldUntilContact();
        float before = Controller().CurrentLineDrawDistance();
        // `before` keeps the distance from one frame before the mark appeared, so the threshold
        // must lie between it and the present distance. The length check ends the loop if the mark
        // does not show, and the assertion after it then fails.
        while (!Controller().EndMarkShown() && before < length) {
            before = Controller().CurrentLineDrawDistance();
            Step();
        }
        ASSERT_TRUE(Controller().EndMarkShown());
        EXPECT_LE(before, threshold) << "not shown earlier";
        EXPECT_GT(Controller().CurrentLineDrawDistance(), threshold);
        EXPECT_TRUE(Controller().endLineMark->gameObject().ActiveSelf());
    }
}

TEST_F(LineModeTest, FingerOnAControlCountsAsNoTouch) {
    Begin(90.0f);
    // The position comes from the button in the scene, so the touch still hits it when the layout
    // changes.
    const Vec2 onBack = ScriptedPlayer::ScreenCenter(*Scene().backButton);
    harness->TouchDown(0, onBack);
    Step(30);
    EXPECT_FALSE(Pencil().IsDropping());
    EXPECT_FALSE(Pencil().ContactPaper());
    EXPECT_EQ(Outline().GetDrawLength(), 0.0f);
    EXPECT_EQ(Controller().DrawSpeed(), Script::kReleaseDrawSpeed);
}

TEST_F(LineModeTest, OutlineCompletedWhileHeldPopsAtOnceButWaitsForTheRelease) {
    Begin(30.0f);
    HoldUntilContact();
    ASSERT_TRUE(harness->RunUntil([this] { return Outline().IsCompleted(); }, 5.0f));
    // The pop is looked for one frame after the end is reached, with the finger still down.
    Step();
    EXPECT_TRUE(Controller().popSFX->isPlaying());
    // Half a second with the finger held shows that time alone does not finish the outline.
    Step(30);
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Line) << "still waiting for the finger";
    EXPECT_FALSE(Controller().OutlineCompleted());
    harness->TouchUp(0);
    // One frame to trace, one to judge the release, and one more for the sequence to move on. The
    // level has a single outline, so colouring comes next.
    Step(3);
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Color);
}

TEST_F(LineModeTest, FirstTracedFrameAsksForTwoPulsesThenNone) {
    Begin(90.0f);
    // Created after Begin, so messages logged during loading are not counted.
    eng::LogCapture log;
    HoldUntilContact();
    // Nothing is traced in the frame of contact, so the pulses are expected after one more step.
    Step();
    EXPECT_EQ(log.Count("Vibration: pop"), 2);
    Step(20);
    EXPECT_EQ(log.Count("Vibration: pop"), 2);
}

TEST_F(LineModeTest, VibrationSwitchedOffInTheOptionsAsksForNoPulse) {
    Begin(90.0f);
    // Not put back here: SetUp resets the options before the next test.
    OptionSettings::vibrateEnabled = false;
    eng::LogCapture log;
    HoldUntilContact();
    Step(20);
    // Without this check the count of zero below would also pass if nothing had been traced at
    // all.
    EXPECT_GT(Outline().GetDrawLength(), 0.0f);
    EXPECT_EQ(log.Count("Vibration: pop"), 0);
}

// --- colour mode ---

class ColorModeTest : public PlayFixture {
protected:
    // The outline has to be traced first, because colours are offered only in colour mode. The
    // settling at the end matters for ScreenDelta, which converts with the camera's present size
    // and would be off while the camera still moves.
    void Begin(bool useColorBound) {
        testlevels::Level l = StraightLine(20.0f);
        l.useColorBound = useColorBound;
        StartWith({l});
        ASSERT_TRUE(player->WaitForLoading());
        TraceAllOutlines();
        ASSERT_TRUE(player->WaitTappable(Scene().colorButtons[0].Get(), 2.0f));
        PickColor(0);
        Step(40); // camera and pencil settle
    }
    PencilController& Pencil() { return *Controller().pencilInstance; }
    ColorArea& Area() { return *Controller().CurrentColorArea(); }
    // In pixels, near the middle of the 720 by 1280 screen and away from the controls. Only the
    // movement from here counts, as painting does not start at the finger.
    static constexpr Vec2 kFinger{360.0f, 700.0f};
};

TEST_F(ColorModeTest, FirstFrameKeepsThePencilThenTheTargetMovesOneAndAQuarterTimesTheFinger) {
    Begin(false);
    const Vec2 p0 = Pencil().GetPosition();
    harness->TouchDown(0, kFinger);
    Step();
    EXPECT_NEAR(Controller().PencilTargetPosition().x, p0.x, 1e-4f);
    EXPECT_NEAR(Controller().PencilTargetPosition().y, p0.y, 1e-4f);
    EXPECT_NEAR(Vec2::Distance(Pencil().GetPosition(), p0), 0.0f, 1e-4f) << "the pencil does not jump to the finger";

    // Two world units of finger movement should give 2 * 1.25 = 2.5 units of target movement.
    harness->TouchMove(0, kFinger + ScreenDelta({2.0f, 0.0f}));
    Step();
    const Vec2 target = Controller().PencilTargetPosition();
    EXPECT_NEAR(target.x - p0.x, 2.5f, 0.02f);
    EXPECT_NEAR(target.y - p0.y, 0.0f, 0.02f);
    // Smoothed: the pencil closes dt * 10 = 1/6 of its distance to the target.
    const Vec2 expected = p0 + (target - p0) * (1.0f / 6.0f);
    EXPECT_NEAR(Pencil().GetPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(Pencil().GetPosition().y, expected.y, 1e-3f);
    // The finger rests, so the target stays and the gap shrinks by a sixth per frame: 2.5, 2.08,
    // 1.74, 1.45, 1.21.
    for (int i = 0; i < 3; ++i) {
        const Vec2 p = Pencil().GetPosition();
        Step();
        const Vec2 q = p + (target - p) * (1.0f / 6.0f);
        EXPECT_NEAR(Pencil().GetPosition().x, q.x, 1e-3f) << "frame " << i;
    }
}

TEST_F(ColorModeTest, WithTheColorBoundTheTargetStaysOnTheAreaEdge) {
    Begin(true);
    ASSERT_TRUE(Area().PolygonCollider());
    harness->TouchDown(0, kFinger);
    Step();
    Vec2 finger = kFinger;
    // Twenty moves of 3 units ask for 20 * 3 * 1.25 = 75 units of target movement, more than the
    // area's width of 40, so the edge is reached from wherever the pencil began inside it.
    for (int i = 0; i < 20; ++i) {
        finger = finger + ScreenDelta({3.0f, 0.0f});
        harness->TouchMove(0, finger);
        Step();
    }
    const Vec2 target = Controller().PencilTargetPosition();
    EXPECT_NEAR(target.x, 20.0f, 0.05f) << "on the right edge";
    const Vec2 onEdge = Area().PolygonCollider()->ClosestPoint(target);
    EXPECT_NEAR(Vec2::Distance(onEdge, target), 0.0f, 1e-3f);
}

TEST_F(ColorModeTest, WithoutTheColorBoundTheTargetLeavesTheArea) {
    Begin(false);
    harness->TouchDown(0, kFinger);
    Step();
    Vec2 finger = kFinger;
    for (int i = 0; i < 20; ++i) {
        finger = finger + ScreenDelta({3.0f, 0.0f});
        harness->TouchMove(0, finger);
        Step();
    }
    // The finger makes the same moves as in the bounded test. The right edge is at 20, so a target
    // beyond 40 is clearly outside the area.
    EXPECT_GT(Controller().PencilTargetPosition().x, 40.0f);
}

TEST_F(ColorModeTest, AStillPencilDabsAndKeepsTheSoundOff) {
    Begin(false);
    harness->TouchDown(0, kFinger);
    // Lets the touch get past its first frames before the steady growth per frame is measured.
    Step(3);
    for (int i = 0; i < 5; ++i) {
        const float before = Area().GetDrawLength();
        Step();
        EXPECT_NEAR(Area().GetDrawLength() - before, Script::kDabLength, 1e-4f);
        EXPECT_FALSE(Pencil().IsColorDrawSFXPlaying());
    }
    harness->TouchMove(0, kFinger + ScreenDelta({6.0f, 0.0f}));
    Step();
    EXPECT_TRUE(Pencil().IsColorDrawSFXPlaying()) << "moving paints with the sound on";
    harness->TouchUp(0);
    Step(2);
    EXPECT_FALSE(Pencil().IsColorDrawSFXPlaying());
    EXPECT_EQ(Controller().TouchFrameIndex(), 0);
}

TEST_F(ColorModeTest, NothingIsPaintedBeforeDrawingIsEnabled) {
    testlevels::Level l = StraightLine(20.0f);
    StartWith({l});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    // A plain tap in place of PickColor, which would wait until drawing is enabled and so skip the
    // time under test.
    ASSERT_TRUE(player->Tap(Scene().colorButtons[0].Get()));
    harness->TouchDown(0, kFinger);
    Step(10); // less than 0.6 s after the pick
    EXPECT_FALSE(Controller().CanDraw());
    EXPECT_EQ(Area().GetDrawLength(), 0.0f);
    // The finger has stayed down since before drawing was enabled, so painting must begin without
    // a new touch.
    EXPECT_TRUE(harness->RunUntil([this] { return Area().GetDrawLength() > 0.0f; }, 1.0f));
}

// A press meant for a control (step back, done) must not paint, even when the
// finger then slides onto the picture; the next touch paints as usual.
TEST_F(ColorModeTest, ATouchThatComesDownOnAControlNeverPaints) {
    Begin(false);
    const Vec2 back = ScriptedPlayer::ScreenCenter(*Scene().backButton);
    harness->TouchDown(0, back);
    Step(3);
    // Slides in twenty equal parts from the button to the picture; the last one, 20 / 20, ends
    // exactly on kFinger.
    for (int i = 1; i <= 20; ++i) {
        harness->TouchMove(0, back + (kFinger - back) * (static_cast<float>(i) / 20.0f));
        Step();
    }
    // Resting on the picture would add a dab in each frame if the touch were accepted.
    Step(5);
    EXPECT_EQ(Area().GetDrawLength(), 0.0f);
    EXPECT_FALSE(Pencil().IsColorDrawSFXPlaying());
    harness->TouchUp(0);
    Step(2);
    // A new touch at the same place paints, which shows that the refusal belonged to the earlier
    // touch and not to the place or the mode.
    harness->TouchDown(0, kFinger);
    Step(3);
    EXPECT_GT(Area().GetDrawLength(), 0.0f);
}
