/*
 * Runs small hand-built levels through the play controller and checks each stage: the bounds made
 * on loading, the camera fits, the order of outlines and areas, the pencil and paint, the win and
 * the rating prompt. A typical test starts a level, waits for loading, traces the outlines and
 * then colours the areas, as each stage opens the next. Bounds are Vec4 values holding min x, min
 * y, max x and max y in world units; the camera tests turn them into screen pixels to compare them
 * with the region to be filled. Delays and fades are checked by running the harness for set times.
 */
#include "area/ColorArea.h"
#include "engine/app/Application.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/CanvasGroup.h"
#include "outline/LineMark.h"
#include "outline/MasterOutline.h"
#include "presentation/CoolEffect.h"
#include "player/RatePopup.h"
#include "presentation/CameraMotion.h"
#include "presentation/PencilController.h"
#include "services/Tracker.h"
#include "tests/game/PlayTestSupport.h"

using eng::Vec2;
using eng::Vec4;
using testlevels::Box;

namespace {

const int kColorId = eng::Shader::PropertyToID("_Color");

// Packs the two corners into one Vec4, minimum in x and y, maximum in z and w. Passing the same
// box twice simply turns it into a Vec4.
Vec4 Union(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Takes a running union on the left, so calls can be nested to add one box after another.
Vec4 Union(const Vec4& a, const Box& b) {
    return {std::min(a.x, b.x0), std::min(a.y, b.y0), std::max(a.z, b.x1), std::max(a.w, b.y1)};
}

::testing::AssertionResult SameBound(const Vec4& actual, const Vec4& expected) {
    // Every component must be within a thousandth of a unit. A NaN fails too, because comparisons
    // with it are false.
    const float e = 1e-3f;
    if (std::abs(actual.x - expected.x) < e && std::abs(actual.y - expected.y) < e &&
        std::abs(actual.z - expected.z) < e && std::abs(actual.w - expected.w) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                         << ") instead of (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ", " << expected.w << ")";
}

} // namespace

// --- loading a level ---

TEST_F(PlayFixture, BoundsAreRunningUnionsOverOutlinesThenEveryColourSpline) {
    // Each box pushes out at least one side, so a skipped or misordered step shows. The outlines
    // give (-30, -20, 20, 25), r3 moves the minimum to (-40, -30), decor moves the right side to
    // 45, and r4 lifts the top to 40.
    const Box r1{-30, -20, 0, 0}, r2{0, 0, 20, 25}, r3{-40, -30, -20, -10}, decor{30, -5, 45, 5}, r4{-10, 20, 10, 40};
    testlevels::Level l;
    l.Outline("r1", testlevels::RectSpline(r1));
    l.Outline("r2", testlevels::RectSpline(r2));
    l.Area("r3", r3);
    l.DecorArea("decor", decor);
    l.Area("r4", r4);
    StartWith({l});
    const Script& s = Controller();
    ASSERT_EQ(s.MasterOutlineBounds().size(), 2u);
    EXPECT_TRUE(SameBound(s.MasterOutlineBounds()[0], Union(r1, r1)));
    EXPECT_TRUE(SameBound(s.MasterOutlineBounds()[1], Union(r1, r2)));
    ASSERT_EQ(s.ColorAreaBounds().size(), 3u) << "one per colour spline, decor areas included";
    const Vec4 outlines = Union(r1, r2);
    EXPECT_TRUE(SameBound(s.ColorAreaBounds()[0], Union(outlines, r3)));
    EXPECT_TRUE(SameBound(s.ColorAreaBounds()[1], Union(Union(outlines, r3), decor)));
    EXPECT_TRUE(SameBound(s.ColorAreaBounds()[2], Union(Union(Union(outlines, r3), decor), r4)));
    // Decor areas go to a list of their own but keep their place among the bounds, so an area's
    // index in the two lists can differ: r4 is instance 1 and bound 2.
    EXPECT_EQ(s.ColorAreaInstances().size(), 2u);
    ASSERT_EQ(s.UnusedColorAreaInstances().size(), 1u);
    EXPECT_FALSE(s.UnusedColorAreaInstances()[0]->IsEnabled()) << "a decor area does no painting work";
    // Everything is built switched off; the play sequence turns it on.
    for (const auto& o : s.MasterOutlineInstances()) EXPECT_FALSE(o->gameObject().ActiveSelf());
    for (const auto& a : s.ColorAreaInstances()) EXPECT_FALSE(a->gameObject().ActiveSelf());
    for (const auto& d : s.DecorSpriteRenderers()) EXPECT_FALSE(d->gameObject().ActiveSelf());
}

// A level's areas wait hidden through the tracing: their triangles are made one
// a frame while no finger is down, and whatever is left when colouring begins.
TEST_F(PlayFixture, AreasGetTheirTrianglesInQuietFramesOrWhenColouringBegins) {
    // The finger goes down before the level starts, so no quiet frame can slip in during loading
    // and make triangles early.
    harness->TouchDown(0, {5.0f, 5.0f});
    StartWith({testlevels::Simple(3)});
    Script& s = Controller();
    auto pending = [&] {
        int n = 0;
        for (const auto& a : s.ColorAreaInstances()) n += a->TrianglesPending() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(player->WaitForLoading());
    harness->RunSeconds(0.5f);
    EXPECT_EQ(pending(), 3) << "a held finger leaves them waiting";
    harness->TouchUp(0);
    // Of these two frames the first still counts as touched and the second makes one area's
    // triangles, taking the count from 3 to 2.
    Step(2); // the frame the finger leaves still has it
    EXPECT_EQ(pending(), 2) << "one a frame";
    Step(2);
    EXPECT_EQ(pending(), 0);

    // The next level's areas have their turn again.
    harness->TouchDown(0, {5.0f, 5.0f});
    // The running sequence is stopped before the level it works on is cleared, and a frame passes
    // before the load.
    s.StopAllRoutines();
    s.ClearLevel();
    Step();
    s.LoadLevel();
    Step();
    EXPECT_EQ(pending(), 3);
    harness->TouchUp(0);
    // One frame that still has the finger plus one for each of the three areas.
    Step(4);
    EXPECT_EQ(pending(), 0);
    TraceAllOutlines();
    // A ring of n points splits into n - 2 triangles of three indices each, so four points give 6
    // indices. Appending the triangles a second time when colouring begins would double that.
    for (const auto& a : s.ColorAreaInstances())
        EXPECT_EQ(a->AreaMesh()->Indices().size(), 3 * (a->AreaMesh()->VertexCount() - 2)) << "one ring";
}

TEST_F(PlayFixture, InverseOutlineStartsAtTheSplinesEnd) {
    testlevels::Level l;
    l.Outline("forward", testlevels::LineSpline({-20, 0}, {20, 0}));
    // The last argument makes the outline run backwards, so its start is expected at (20, 10), the
    // end of the line as given.
    l.Outline("back", testlevels::LineSpline({-20, 10}, {20, 10}), true);
    l.Area("area", {-20, -10, 20, 10});
    StartWith({l});
    EXPECT_EQ(Controller().MasterOutlineInstances()[0]->GetStartPosition(), Vec2(-20, 0));
    EXPECT_EQ(Controller().MasterOutlineInstances()[1]->GetStartPosition(), Vec2(20, 10));
}

TEST_F(PlayFixture, LoadingStartsTheLevelAndReportsIt) {
    InstallFakes();
    StartWith({testlevels::Simple(1)});
    // The first load comes before the analytics service is ready, so its report is dropped.
    ASSERT_TRUE(harness->RunUntil([] { return Tracker::IsReady(); }, 1.0f));
    EXPECT_TRUE(analytics->Named("level_status").empty());
    Scene().playUI->ReplayLevel();
    // No frame is run after the replay, so the start report has to go out within that call. Its
    // values, numbers included, are compared as text.
    const auto starts = analytics->Named("level_status");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Text("action_name"), "_start");
    EXPECT_EQ(starts[0].Text("level"), "1");
    EXPECT_EQ(starts[0].Text("duration"), "0");
}

// --- the camera ---

class CameraFitTest : public PlayFixture {
protected:
    // The region a fit frames into, in screen pixels (min x, min y, max x, max y).
    Vec4 Region(bool play) {
        // The camera component holds one pair of normalized corners for play and another for the
        // finished picture; the flag picks the pair.
        const CameraMotion& m = *Controller().cameraMotion;
        const Vec2 lo = play ? m.playStateLowerBoundNormalized : m.completedStateLowerBoundNormalized;
        const Vec2 hi = play ? m.playStateUpperBoundNormalized : m.completedStateUpperBoundNormalized;
        // Must match the screen size the harness runs with, or pixel comparisons go wrong. A
        // normalized y of 0.25 becomes 320.
        const float w = 720.0f, h = 1280.0f;
        return {lo.x * w, lo.y * h, hi.x * w, hi.y * h};
    }
    // The bound in screen pixels through the play camera.
    Vec4 OnScreen(const Vec4& b) {
        // Two opposite corners are enough because the view is not rotated, so the minimum corner
        // stays the minimum on screen.
        const Vec2 lo = ToScreen({b.x, b.y}), hi = ToScreen({b.z, b.w});
        return {lo.x, lo.y, hi.x, hi.y};
    }
    // The bound sits centred in the region and meets it on one axis.
    ::testing::AssertionResult Framed(const Vec4& bound, bool play) {
        // The centres are compared first, then the sizes. Both are in pixels with a tolerance of
        // one, which absorbs rounding in the fit.
        const Vec4 r = Region(play), b = OnScreen(bound);
        const float tol = 1.0f;
        const Vec2 rc{(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f}, bc{(b.x + b.z) * 0.5f, (b.y + b.w) * 0.5f};
        if (Vec2::Distance(rc, bc) > tol)
            return ::testing::AssertionFailure()
                   << "centre (" << bc.x << ", " << bc.y << ") not at (" << rc.x << ", " << rc.y << ")";
        // One axis must equal the region and the other must not exceed it. In a region of 600 by
        // 800 pixels, a bound of 90 by 20 units would measure 600 by about 133 and fit by width.
        const bool byWidth = std::abs((b.z - b.x) - (r.z - r.x)) < tol && (b.w - b.y) <= (r.w - r.y) + tol;
        const bool byHeight = std::abs((b.w - b.y) - (r.w - r.y)) < tol && (b.z - b.x) <= (r.z - r.x) + tol;
        if (!byWidth && !byHeight) return ::testing::AssertionFailure() << "fits neither by width nor by height";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(CameraFitTest, FirstFitOfALevelJumpsAndLaterOnesMoveOverHalfASecond) {
    testlevels::Level l;
    // The wide outline alone is 90 by 20 units; with the tall one the union is 90 by 100, so the
    // second fit needs a clearly larger view and a move can be told from a jump.
    l.Outline("wide", testlevels::RectSpline({-45, -10, 45, 10}));
    l.Outline("tall", testlevels::RectSpline({-10, -50, 10, 50}));
    l.Area("area", {-45, -10, 45, 10});
    StartWith({l});
    ASSERT_TRUE(player->WaitForLoading());
    // The first fit has already used up the flag, which is why the fit after the next outline is a
    // gradual one.
    EXPECT_FALSE(Controller().CameraFitInstantly());
    EXPECT_TRUE(Framed(Controller().MasterOutlineBounds()[0], true)) << "wide outline, fitted by width at once";

    const float before = Camera().orthographicSize;
    TraceOutline();
    ASSERT_EQ(Controller().currentMasterOutlineIndex(), 1);
    // Read right after the trace, when a jump would already have changed the size by far more than
    // 2.
    EXPECT_NEAR(Camera().orthographicSize, before, 2.0f) << "moving, not jumping";
    harness->RunSeconds(0.5f);
    EXPECT_TRUE(Framed(Controller().MasterOutlineBounds()[1], true)) << "both outlines, fitted by height";
}

TEST_F(CameraFitTest, SizeLimitsHoldForTinyAndHugeOutlines) {
    testlevels::Level l;
    // A box of 2 by 2 units asks for a closer view than the lower limit allows, and one of 400 by
    // 600 for a wider view than the upper limit. The tests therefore compare the size with the
    // limits, as neither outline can be framed exactly.
    l.Outline("tiny", testlevels::RectSpline({-1, -1, 1, 1}));
    l.Outline("huge", testlevels::RectSpline({-200, -300, 200, 300}));
    l.Area("area", {-1, -1, 1, 1});
    StartWith({l});
    ASSERT_TRUE(player->WaitForLoading());
    EXPECT_FLOAT_EQ(Camera().orthographicSize, Controller().cameraMotion->minOrthographicSize);
    TraceOutline();
    // Slightly longer than the half-second camera move, so the final size is read.
    harness->RunSeconds(0.6f);
    EXPECT_FLOAT_EQ(Camera().orthographicSize, Controller().cameraMotion->maxOrthographicSize);
}

TEST_F(CameraFitTest, TheWinFramesTheWholePictureInTheCompletedRegion) {
    StartWith({testlevels::Simple(1)});
    const ScriptedPlayer::LevelResult r = player->PlayLevel();
    ASSERT_TRUE(r.won) << r.failure;
    // The win switches the camera component to the completed region, which is why Framed is asked
    // with false below.
    EXPECT_FALSE(Controller().cameraMotion->playState);
    harness->RunSeconds(0.6f);
    EXPECT_TRUE(Framed(Controller().CurrentBound(), false));
}

// A decor area listed first shares colorAreaBounds; the colourable area after
// it must still be framed by its own entry, not by the decor's.
TEST_F(CameraFitTest, AnAreaAfterADecorAreaIsFramedByItsOwnBound) {
    // The decor lies inside the outline, so its entry stays (-10, -10, 10, 10), while the area's
    // entry is (-10, -10, 45, 50). Looking up the area by its place among the colourable ones
    // would find the decor's entry and leave the area out of view.
    const Box outline{-10, -10, 10, 10}, decor{-10, -10, 0, 0}, area{20, 20, 45, 50};
    testlevels::Level l;
    l.Outline("o", testlevels::RectSpline(outline));
    l.DecorArea("decor", decor);
    l.Area("a", area);
    StartWith({l});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    harness->RunSeconds(0.6f);
    const Vec4 own = Union(outline, area);
    EXPECT_TRUE(SameBound(Controller().CurrentBound(), own));
    EXPECT_TRUE(Framed(own, true));
    // Beyond the union being framed, the area itself has to lie inside the play region, with one
    // pixel to spare for rounding.
    const Vec4 onScreen = OnScreen({area.x0, area.y0, area.x1, area.y1}), region = Region(true);
    EXPECT_GE(onScreen.x, region.x - 1.0f);
    EXPECT_LE(onScreen.z, region.z + 1.0f);
    EXPECT_GE(onScreen.y, region.y - 1.0f);
    EXPECT_LE(onScreen.w, region.w + 1.0f);
}

// Decor lines and sprites lying beyond every outline and area are still part
// of the finished picture, and the win shows them clear of its buttons.
TEST_F(CameraFitTest, TheWinFramesDecorationBeyondTheOutlines) {
    const Box shape{-20, -20, 20, 20};
    testlevels::Level l;
    l.Outline("o", testlevels::RectSpline(shape));
    l.Area("a", shape);
    // The line reaches down to y = -48 and the sprite sits at x = 38, both outside the 40 by 40
    // shape, so each moves a different side of the picture.
    l.DecorOutline("string", testlevels::LineSpline({0, -20}, {6, -48}));
    l.DecorSprite("spark", {38, 30});
    StartWith({l});
    const ScriptedPlayer::LevelResult r = player->PlayLevel();
    ASSERT_TRUE(r.won) << r.failure;
    harness->RunSeconds(0.6f);
    const Script& s = Controller();
    const Vec4 sprite = Script::SpriteBound(*s.DecorSpriteRenderers()[0]);
    // The right edge has to pass the sprite's centre at x = 38; otherwise the bound would cover a
    // point and the framing check would prove little.
    ASSERT_GT(sprite.z, 38.0f) << "the sprite has a size";
    // The left side comes from the shape and the bottom from the line. The right and top take
    // whichever reaches further, the shape at 20 or the sprite's edge.
    const Vec4 expected{shape.x0, -48.0f, std::max(shape.x1, sprite.z), std::max(shape.y1, sprite.w)};
    EXPECT_TRUE(SameBound(s.PictureBound(), expected));
    EXPECT_TRUE(Framed(s.PictureBound(), false));
    const Vec4 region = Region(false);
    // The second entry is the decor line's own bound, written with its lower end first.
    for (const Vec4& b : {sprite, Vec4{0, -48, 6, -20}}) {
        const Vec4 p = OnScreen(b);
        EXPECT_GE(p.x, region.x - 1.0f);
        EXPECT_LE(p.z, region.z + 1.0f);
        EXPECT_GE(p.y, region.y - 1.0f) << "above the win buttons";
        EXPECT_LE(p.w, region.w + 1.0f);
    }
    // Nothing of the picture lies under NEXT or REPLAY.
    for (const eng::Button* b : {Scene().nextButton.Get(), Scene().replayButton.Get()}) {
        const eng::Rect button = b->gameObject().GetComponent<eng::RectTransform>()->GetScreenRect();
        // Screen y grows upwards, so a button's top edge has to be below the bottom edge of the
        // picture.
        EXPECT_LT(button.y + button.height, OnScreen(s.PictureBound()).y) << b->gameObject().name;
    }
}

TEST_F(CameraFitTest, ReplayJumpsToTheFirstFitAgain) {
    StartWith({testlevels::Simple(1)});
    // The win leaves the camera set to the completed region, so the replay has to bring back the
    // play region as well as the first outline's bound.
    ASSERT_TRUE(player->PlayLevel().won);
    Scene().playUI->ReplayLevel();
    EXPECT_TRUE(Framed(Controller().MasterOutlineBounds()[0], true)) << "within the call, no camera move";
}

// --- the sequence ---

TEST_F(PlayFixture, OutlinesAreMadeCurrentInTurnAndTheDecorComesWithColouring) {
    StartWith({testlevels::Simple(2)});
    ASSERT_TRUE(player->WaitForLoading());
    Script& s = Controller();
    EXPECT_TRUE(s.MasterOutlineInstances()[0]->gameObject().ActiveSelf());
    EXPECT_FALSE(s.MasterOutlineInstances()[1]->gameObject().ActiveSelf());
    EXPECT_TRUE(s.startLineMark->gameObject().ActiveSelf());
    // The marks show where to begin and end the current outline, so they must sit on its two end
    // points.
    EXPECT_EQ(s.startLineMark->transform().localPosition.XY(), s.MasterOutlineInstances()[0]->GetStartPosition());
    EXPECT_EQ(s.endLineMark->transform().localPosition.XY(), s.MasterOutlineInstances()[0]->GetEndPosition());
    EXPECT_EQ(s.pencilInstance->GetColor(), eng::Color::Black());
    EXPECT_FALSE(s.DecorSpriteRenderers()[0]->gameObject().ActiveSelf());
    EXPECT_FALSE(s.DecorOutlines()[0]->gameObject().ActiveSelf());
    EXPECT_TRUE(s.DecorOutlines()[0]->IsCompleted()) << "decor lines come finished";

    TraceOutline();
    EXPECT_TRUE(s.MasterOutlineInstances()[1]->gameObject().ActiveSelf());
    TraceOutline();
    EXPECT_EQ(s.CurrentDrawMode(), DrawMode::Color);
    // The index runs one past the last outline once colouring starts; with two outlines that is 2.
    EXPECT_EQ(s.currentMasterOutlineIndex(), 2);
    EXPECT_TRUE(s.DecorSpriteRenderers()[0]->gameObject().ActiveSelf());
    EXPECT_TRUE(s.DecorOutlines()[0]->gameObject().ActiveSelf());
    // The decor sprites fade in through this one material, so its alpha is low on the first look
    // and has reached exactly 1 after 0.45 seconds.
    EXPECT_LT(s.decorSpriteMaterial->GetColor(kColorId).a, 0.2f);
    harness->RunSeconds(0.45f);
    EXPECT_EQ(s.decorSpriteMaterial->GetColor(kColorId).a, 1.0f);
    for (const auto& a : s.ColorAreaInstances()) EXPECT_TRUE(a->gameObject().ActiveSelf());
    // Colouring starts with the first area selected, but painting stays locked until a colour has
    // been picked.
    EXPECT_EQ(s.CurrentColorArea().Get(), s.ColorAreaInstances()[0].Get());
    EXPECT_FALSE(s.CanDraw());
}

TEST_F(PlayFixture, PickingAColourReadiesThePencilAndThePaint) {
    StartWith({testlevels::Simple(1)});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    ASSERT_TRUE(player->Tap(Scene().colorButtons[1].Get()));
    Script& s = Controller();
    // The second button of the test palette is green. The pick has to reach the pencil and both
    // paint materials, or the stroke would differ from the pencil's tip.
    const eng::Color green{0, 1, 0, 1};
    EXPECT_EQ(s.pencilInstance->GetColor(), green);
    EXPECT_EQ(s.colorDrawMaterial->GetColor(kColorId), green);
    EXPECT_EQ(s.textureDrawMaterial->GetColor(kColorId), green);
    EXPECT_FLOAT_EQ(s.pencilInstance->translationPivot->transform.localScale.x, 1.35f);
    EXPECT_FALSE(s.CurrentColorArea()->PatternTween().IsActive()) << "pattern off";
    // Painting opens between 0.5 and 0.65 seconds after the pick; until then the pencil is on its
    // way to the area's start position.
    harness->RunSeconds(0.5f);
    EXPECT_FALSE(s.CanDraw());
    harness->RunSeconds(0.15f);
    EXPECT_TRUE(s.CanDraw());
    EXPECT_LT(Vec2::Distance(s.pencilInstance->GetPosition(), s.CurrentColorArea()->startPos), 0.01f);
    // Taken in the routine step, just before the pencil's move makes its last step.
    EXPECT_LT(Vec2::Distance(s.PencilTargetPosition(), s.pencilInstance->GetPosition()), 0.5f);
}

TEST_F(PlayFixture, DoneIsTakenOnlyOnceForACoveredArea) {
    StartWith({testlevels::Simple(2)});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    Script& s = Controller();
    // Calls the handler directly, past the button, so it is the handler's own check of the painted
    // cover that has to refuse.
    s.OnDrawColorDone(); // nothing painted yet
    EXPECT_FALSE(s.ColorAreaCompleted());
    EXPECT_FALSE(s.ColorAreaInstances()[0]->IsFilled());
    ASSERT_TRUE(player->ColorCurrentArea(0)) << player->LastFailure();
    ASSERT_TRUE(s.ColorAreaInstances()[0]->IsFilled());
    // The sequence moves on to the next area some frames after the press, and the repeated press
    // below has to land on that new, unpainted area.
    ASSERT_TRUE(harness->RunUntil([&] { return s.currentColorAreaIndex() == 1; }, 1.0f));
    // The done button is still fading out and could be pressed again.
    s.OnDrawColorDone();
    EXPECT_FALSE(s.ColorAreaInstances()[1]->IsFilled()) << "the next area is not filled unpainted";
}

TEST_F(PlayFixture, TheLastDonePressWinsTheLevel) {
    InstallFakes();
    StartWith({testlevels::Simple(2)});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    ASSERT_TRUE(player->ColorCurrentArea(0));
    // The word index moves with each praise, so an unchanged index after the last area shows that
    // none was given.
    const int praisesAfterFirst = Controller().coolEffect->currentWordIndex;
    // Capturing starts after the first area, so the single vibration counted below belongs to the
    // last one.
    eng::LogCapture log;
    ASSERT_TRUE(player->ColorCurrentArea(2));
    EXPECT_EQ(Controller().coolEffect->currentWordIndex, praisesAfterFirst) << "no praise for the last area";
    EXPECT_EQ(log.Count("Vibration: pop"), 1);
    EXPECT_TRUE(Scene().playUI->levelCompletedPanel->ActiveSelf());
    harness->RunSeconds(0.2f);
    EXPECT_FALSE(Scene().playUI->playTopCanvasGroup->gameObject().ActiveSelf()) << "top bar hidden";
    const auto status = analytics->Named("level_status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().Text("action_name"), "_finish");
    EXPECT_EQ(status.back().Text("level"), "1");
    // The duration is sent as text in seconds. The upper limit, the harness's whole running time,
    // would catch a value in milliseconds.
    const float duration = std::stof(status.back().Text("duration"));
    EXPECT_GT(duration, 3.0f);
    EXPECT_LT(duration, static_cast<float>(harness->Elapsed()));
    EXPECT_EQ(Controller().currentColorAreaIndex(), 2) << "the sequence ended past the last area";
}

// --- the rating prompt ---

class RatePromptTest : public PlayFixture {
protected:
    // Dereferences the scene's popup, so a level must have been started first.
    RatePopup& Popup() { return *Scene().ratePopup; }
    // Tells whether the object is active, not whether it can be seen: during the delay before the
    // fade-in it is active with an alpha of 0.
    bool PopupShown() { return Popup().gameObject().ActiveSelf(); }
};

TEST_F(RatePromptTest, AListedLevelOfThreeAreasAsksOnceAfterTheFirstArea) {
    // Set before the level starts. The first level is the one played, so the 1 in the list is what
    // makes it ask.
    RemoteConfigControl::rateLevels = {1, 2};
    StartWith({testlevels::Simple(3)});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    ASSERT_TRUE(player->ColorCurrentArea(0));
    EXPECT_TRUE(PopupShown());
    EXPECT_TRUE(Controller().ShowRate());
    const eng::CanvasGroup& group = *Popup().canvasGroup;
    // The two runs read the alpha at about 1.1 and 1.3 seconds, on either side of the 1.2 second
    // delay.
    harness->RunSeconds(1.1f);
    EXPECT_EQ(group.alpha, 0.0f) << "comes in 1.2 s after the press";
    harness->RunSeconds(0.2f);
    EXPECT_GT(group.alpha, 0.0f);
    ASSERT_TRUE(player->AnswerRatePopup());
    EXPECT_FALSE(PopupShown());
    ASSERT_TRUE(player->ColorCurrentArea(1));
    harness->RunSeconds(1.5f);
    EXPECT_FALSE(PopupShown());
    ASSERT_TRUE(player->ColorCurrentArea(2));
    // Longer than the delay, so a prompt that was merely late would still be noticed.
    harness->RunSeconds(1.5f);
    EXPECT_FALSE(PopupShown()) << "once per scene";
    // Replaying in the same scene does not ask again either.
    Scene().playUI->ReplayLevel();
    ASSERT_TRUE(player->PlayLevel().won);
    harness->RunSeconds(1.5f);
    EXPECT_FALSE(PopupShown());
}

// Through the 1.2 s before the fade-in the panel is invisible and takes no
// touch; once it fades in its stars answer as usual.
TEST_F(RatePromptTest, ATapDuringTheDelayDoesNothing) {
    std::vector<std::string> opened;
    // Records each address instead of opening it; returning true reports success to the caller.
    auto previous = eng::Application::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    RemoteConfigControl::rateLevels = {1};
    StartWith({testlevels::Simple(3)});
    ASSERT_TRUE(player->WaitForLoading());
    TraceAllOutlines();
    ASSERT_TRUE(player->ColorCurrentArea(0));
    ASSERT_TRUE(PopupShown());
    harness->RunSeconds(0.5f);
    const eng::Button& fifth = *Scene().starButtons[4];
    EXPECT_FALSE(player->IsTappable(&fifth));
    // Taps through the harness because the player's own tap would wait for the star to become
    // tappable, and the point here is to touch it too early.
    harness->Tap(ScriptedPlayer::ScreenCenter(fifth));
    Step(2);
    EXPECT_EQ(Popup().StarScore(), 0);
    EXPECT_TRUE(opened.empty()) << "no store page";
    EXPECT_FALSE(UserData::current->rated);
    // Together with the half second above this makes 1.3 seconds, just past the 1.2 second delay.
    harness->RunSeconds(0.8f); // the fade-in has begun
    EXPECT_GT(Popup().canvasGroup->alpha, 0.0f);
    // Stars are indexed from 0 and scores from 1, so the star at index 2 gives a score of 3.
    ASSERT_TRUE(player->Tap(Scene().starButtons[2].Get(), 0.5f)) << player->LastFailure();
    EXPECT_EQ(Popup().StarScore(), 3);
    eng::Application::SetUrlOpener(std::move(previous));
}

TEST_F(RatePromptTest, UnlistedLevelsAndSingleAreaLevelsNeverAsk) {
    struct Case {
        std::vector<int> rateLevels;
        int areas;
    };
    // With level 1 being played, the cases are an empty list, a list naming another level, and a
    // listed level with a single area, where the first area is also the last.
    for (const Case& c : {Case{{}, 3}, Case{{2}, 3}, Case{{1}, 1}}) {
        // Each case gets a fresh start, so a prompt or a flag from the case before cannot carry
        // over into its result.
        Restart();
        RemoteConfigControl::rateLevels = c.rateLevels;
        StartWith({testlevels::Simple(c.areas)});
        const ScriptedPlayer::LevelResult r = player->PlayLevel();
        ASSERT_TRUE(r.won) << r.failure;
        harness->RunSeconds(1.5f);
        EXPECT_FALSE(PopupShown());
        EXPECT_FALSE(Controller().ShowRate());
    }
}
