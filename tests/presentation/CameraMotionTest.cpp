/*
 * Checks how CameraMotion chooses an orthographic size and a rig position so that a rectangle fits
 * a region of the screen. The fixture lays four markers on a canvas; Initialize turns them into
 * stored screen fractions, and Fit uses one pair of these, limits size and travel, and applies the
 * result at once or through tweens. The tests that check a fit set the fields first, then call
 * Initialize, then Fit. They run engine frames only where a fit has a duration, since tweens
 * advance with them.
 */
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "presentation/CameraMotion.h"
#include <gtest/gtest.h>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A 1000 x 2000 screen (aspect 0.5) and a canvas of one unit per pixel. With the
// camera at size S the view is S wide and 2S tall. The play region's markers
// give x 0..1, y 0.2..0.9 of the screen: at size S it spans x -S/2..S/2 and y
// -0.6S..0.8S around the rig, so its centre sits 0.1S above the rig. The
// completed region is x 0.1..0.9, y 0.1..0.7: 0.8S by 1.2S, centre 0.2S below.
class CameraMotionTest : public ::testing::Test {
protected:
    CameraMotionTest() {
        engine.GetSystem<RenderSystem>().SetScreenSize(1000, 2000);
        GameObject* canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<Canvas>();
        rig = GameObject::Create("Rig");
        camera = GameObject::Create("Camera", rig)->AddComponent<Camera>();
        camera->orthographicSize = 50.0f;
        motion = rig->AddComponent<CameraMotion>();
        motion->camera = camera;
        motion->minOrthographicSize = 20.0f;
        motion->maxOrthographicSize = 120.0f;
        motion->maxHorizontalTranslate = 500.0f;
        motion->maxVerticalTranslate = 500.0f;
        motion->canvasRect = canvasObject->GetComponent<RectTransform>();
        // A marker lies at anchor times canvas size plus position: p1 at (0, 400) gives (0, 0.2)
        // and p2 at (1000, 1800) gives (1, 0.9) for the play region. For the completed region p3
        // at (100, 200) gives (0.1, 0.1) and p4 at (900, 1400) gives (0.9, 0.7).
        motion->p1Rect = Marker(canvasObject, {0.0f, 0.0f}, {0.0f, 400.0f});
        motion->p2Rect = Marker(canvasObject, {1.0f, 1.0f}, {0.0f, -200.0f});
        motion->p3Rect = Marker(canvasObject, {0.0f, 0.0f}, {100.0f, 200.0f});
        motion->p4Rect = Marker(canvasObject, {1.0f, 1.0f}, {-100.0f, -600.0f});
    }
    // Equal anchors keep the rect from stretching, so anchor and position alone place it. Its 10
    // by 10 size must not leak into the fractions: 5 units would already be 0.005 of the width,
    // far over the 1e-6 allowed.
    static RectTransform* Marker(GameObject* canvas, Vec2 anchor, Vec2 position) {
        auto* r = GameObject::Create("Marker", canvas)->AddComponent<RectTransform>();
        r->SetAnchors(anchor, anchor);
        r->sizeDelta = {10.0f, 10.0f};
        r->anchoredPosition = position;
        return r;
    }
    void Run(float seconds) {
        // Rounding keeps float error from losing a frame: 0.25 s is 15 frames, and a plain cast
        // could turn 14.99999 into 14.
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    Vec2 Rig() const { return rig->transform.localPosition.XY(); }

    Engine engine;
    GameObject* rig;
    Camera* camera;
    CameraMotion* motion;
};

TEST_F(CameraMotionTest, InitializeReadsTheMarkersAsScreenFractions) {
    motion->Initialize();
    EXPECT_NEAR(motion->playStateLowerBoundNormalized.x, 0.0f, 1e-6f);
    EXPECT_NEAR(motion->playStateLowerBoundNormalized.y, 0.2f, 1e-6f);
    EXPECT_NEAR(motion->playStateUpperBoundNormalized.x, 1.0f, 1e-6f);
    EXPECT_NEAR(motion->playStateUpperBoundNormalized.y, 0.9f, 1e-6f);
    EXPECT_NEAR(motion->completedStateLowerBoundNormalized.x, 0.1f, 1e-6f);
    EXPECT_NEAR(motion->completedStateLowerBoundNormalized.y, 0.1f, 1e-6f);
    EXPECT_NEAR(motion->completedStateUpperBoundNormalized.x, 0.9f, 1e-6f);
    EXPECT_NEAR(motion->completedStateUpperBoundNormalized.y, 0.7f, 1e-6f);
    // Read once: a later layout change is not picked up.
    motion->p1Rect->anchoredPosition = {500.0f, 500.0f};
    EXPECT_NEAR(motion->playStateLowerBoundNormalized.y, 0.2f, 1e-6f);
}

// maxH and maxV limit how far one fit may move the rig. expectedRig differs from the rectangle's
// centre by the region's offset from the rig, which grows with the size.
struct FitCase {
    const char* name;
    Vec2 centre, size;
    bool playState;
    float minSize, maxSize;
    float maxH, maxV;
    float expectedSize;
    Vec2 expectedRig;
};

TEST_F(CameraMotionTest, InstantFitsChooseSizeAndMoveTheRig) {
    // The size is the larger of what width and height ask for, then limited. For 60 x 35 in the
    // play region, 60 / 1 = 60 beats 35 / 1.4 = 25, and the rig ends 0.1 * 60 = 6 below the
    // centre. For 40 x 30 in the completed region, 40 / 0.8 = 50 beats 30 / 1.2 = 25, and the rig
    // ends 10 above. With crossed limits the minimum is tested first: 60 is below 80 and gives 80,
    // while 1000 is not and gives 40.
    const FitCase cases[] = {
        // Region at size 50 is 50 x 70: wide rectangles are bound by width...
        {"wider than the region: width-bound", {0, 0}, {60, 35}, true, 20, 120, 500, 500, 60, {0, -6}},
        // ...tall ones by height (region height is 1.4 S).
        {"taller than the region: height-bound", {0, 0}, {20, 140}, true, 20, 120, 500, 500, 100, {0, -10}},
        {"centre off the view", {30, 40}, {60, 35}, true, 20, 120, 500, 500, 60, {30, 34}},
        {"tiny stops at the minimum", {0, 0}, {1, 1}, true, 20, 120, 500, 500, 20, {0, -2}},
        {"huge stops at the maximum", {0, 0}, {1000, 10}, true, 20, 120, 500, 500, 120, {0, -12}},
        {"crossed limits, below the minimum: minimum", {0, 0}, {60, 35}, true, 80, 40, 500, 500, 80, {0, -8}},
        {"crossed limits, above the minimum: maximum", {0, 0}, {1000, 10}, true, 80, 40, 500, 500, 40, {0, -4}},
        {"travel limited on both axes", {100, -50}, {60, 35}, true, 20, 120, 5, 3, 60, {5, -3}},
        // Completed region at size 50 is 40 x 60 with its centre 10 below the rig.
        {"completed region", {0, 0}, {40, 30}, false, 20, 120, 500, 500, 50, {0, 10}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Travel is limited from where the rig stands, so a position left by the previous case
        // would change the result.
        rig->transform.localPosition = {};
        camera->orthographicSize = 50.0f;
        motion->minOrthographicSize = c.minSize;
        motion->maxOrthographicSize = c.maxSize;
        motion->maxHorizontalTranslate = c.maxH;
        motion->maxVerticalTranslate = c.maxV;
        motion->Initialize();
        motion->Fit(c.centre, c.size, c.playState, 0.0f);
        EXPECT_NEAR(camera->orthographicSize, c.expectedSize, 1e-3f);
        EXPECT_NEAR(Rig().x, c.expectedRig.x, 1e-3f);
        EXPECT_NEAR(Rig().y, c.expectedRig.y, 1e-3f);
        EXPECT_EQ(motion->playState, c.playState);
        EXPECT_FALSE(engine.GetSystem<TweenSystem>().IsTweening(camera)) << "an instant fit starts no tween";
        EXPECT_FALSE(engine.GetSystem<TweenSystem>().IsTweening(&rig->transform));
    }
}

TEST_F(CameraMotionTest, TravelLimitsApplyToEachFitFromWhereTheRigIs) {
    motion->maxHorizontalTranslate = 5.0f;
    motion->maxVerticalTranslate = 3.0f;
    motion->Initialize();
    const Vec2 far{100.0f, -50.0f};
    // The wanted rig position is (100, -56), too far for three steps, so each call moves by the
    // full limit of 5 across and 3 down.
    const Vec2 expected[] = {{5, -3}, {10, -6}, {15, -9}};
    for (const Vec2& e : expected) {
        motion->Fit(far, {60, 35}, true, 0.0f);
        EXPECT_NEAR(Rig().x, e.x, 1e-3f);
        EXPECT_NEAR(Rig().y, e.y, 1e-3f);
    }
}

TEST_F(CameraMotionTest, TheRigMovesInItsParentsFrame) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform.localPosition = {1000.0f, 0.0f, 0.0f};
    // With the parent at 1000, the world target 1010 must become local 10; writing the world value
    // to localPosition would put the rig at 2010.
    rig->SetParent(parent, false);
    rig->transform.localPosition = {0.0f, 0.0f, -10.0f};
    motion->Initialize();
    motion->Fit({1010.0f, 0.0f}, {60, 35}, true, 0.0f);
    EXPECT_NEAR(Rig().x, 10.0f, 1e-3f);
    EXPECT_NEAR(Rig().y, -6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig->transform.localPosition.z, -10.0f) << "z is left alone";
}

TEST_F(CameraMotionTest, AnAnimatedFitReachesTheTargetAtTheEnd) {
    motion->Initialize();
    // The target is size 140 / 1.4 = 100 and rig (30, 40 - 10) = (30, 30). The two runs below make
    // 15 + 18 = 33 frames, or 0.55 s, so the final checks come safely after the 0.5 s fit has
    // ended.
    motion->Fit({30, 40}, {20, 140}, true, 0.5f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 50.0f) << "nothing changes within the call";
    EXPECT_NEAR(Rig().x, 0.0f, 1e-6f);
    Run(0.25f);
    EXPECT_GT(camera->orthographicSize, 50.0f);
    EXPECT_LT(camera->orthographicSize, 100.0f);
    EXPECT_GT(Rig().x, 0.0f);
    EXPECT_LT(Rig().x, 30.0f);
    Run(0.3f);
    EXPECT_NEAR(camera->orthographicSize, 100.0f, 1e-3f);
    EXPECT_NEAR(Rig().x, 30.0f, 1e-3f);
    EXPECT_NEAR(Rig().y, 30.0f, 1e-3f);
}

TEST_F(CameraMotionTest, AFitDuringAnotherStartsFromWhereItGot) {
    motion->Initialize();
    motion->Fit({0, 0}, {20, 140}, true, 0.5f); // towards size 100
    Run(0.25f);
    // The size part-way depends on the easing, so it is recorded here and not predicted.
    const float reached = camera->orthographicSize;
    ASSERT_GT(reached, 50.0f);
    // Width-bound: the target size equals the width whatever the size now.
    motion->Fit({0, 0}, {60, 35}, true, 0.5f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, reached);
    Run(0.55f);
    EXPECT_NEAR(camera->orthographicSize, 60.0f, 1e-3f) << "the first fit's tweens were stopped";
    EXPECT_NEAR(Rig().y, -6.0f, 0.05f);
}

// The clamping belongs to Fit, as Initialize keeps -0.2 and 1.3. Without it the region would be
// 1.5 by 1.4 views, and the 50 x 100 rectangle would need a size of only 100 / 2.8 = 35.7.
TEST_F(CameraMotionTest, MarkersOutsideTheCanvasAreClampedToTheScreen) {
    motion->p1Rect->anchoredPosition = {-200.0f, -400.0f}; // (-0.2, -0.2)
    motion->p2Rect->anchoredPosition = {300.0f, 400.0f};   // (1.3, 1.2)
    motion->Initialize();
    EXPECT_NEAR(motion->playStateLowerBoundNormalized.x, -0.2f, 1e-6f) << "stored as given";
    EXPECT_NEAR(motion->playStateUpperBoundNormalized.x, 1.3f, 1e-6f);
    // The region is then the whole view: 50 x 100 at size 50, centred on the rig.
    motion->Fit({0, 0}, {50, 100}, true, 0.0f);
    EXPECT_NEAR(camera->orthographicSize, 50.0f, 1e-3f);
    EXPECT_NEAR(Rig().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Rig().y, 0.0f, 1e-3f);
}

TEST_F(CameraMotionTest, MissingPiecesAreReportedNotFatal) {
    LogCapture log;
    motion->p3Rect = nullptr;
    motion->Initialize();
    EXPECT_TRUE(log.Contains("CameraMotion"));
    motion->camera = nullptr;
    motion->Fit({0, 0}, {10, 10}, false, 0.5f);
    EXPECT_TRUE(log.Contains("no camera"));
}

} // namespace
