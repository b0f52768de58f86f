/*
 * Plays the loading screen in a real engine, stepped a sixtieth of a second at a time. The fixture
 * builds a small scene, wires it into the controller and leaves the root off; a test gives the
 * spline a straight line, calls Play and steps frames until IsLoading turns false. The line must
 * be set before Play, because the stroke is measured inside that call. A pause, the drawing and a
 * second pause follow, and then the interface camera and the banner return.
 */
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "outline/SubOutline.h"
#include "outline/SubOutlineFactory.h"
#include "player/UserData.h"
#include "presentation/LoadingController.h"
#include "services/AdsUtility.h"
#include <gtest/gtest.h>
#include <vector>

using namespace eng;

namespace {

// At 25 units per second one frame draws 25 / 60, about 0.417 units, and half a second is 30
// frames; the frame counts below rest on this.
constexpr float kDt = 1.0f / 60.0f;

// The loading screen as the editor arranges it: a root with the controller,
// the loading camera, a canvas of 1080 x 1920 units (one per pixel) with the
// pen, a straight spline and a stroke. The game's interface camera lives
// elsewhere in the scene.
class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreferenceStore::UseMemory();
        PreferenceStore::DeleteAll();
        UserData::Unload();
        engine = std::make_unique<Engine>();
        engine->GetSystem<RenderSystem>().SetScreenSize(1080, 1920);

        uiCamera = GameObject::Create("UICamera")->AddComponent<Camera>();
        root = GameObject::Create("Loading");
        loading = root->AddComponent<LoadingController>();
        camera = GameObject::Create("LoadingCamera", root)->AddComponent<Camera>();
        camera->orthographicSize = 10.0f; // 11.25 x 20 units on screen
        camera->isMain = false;
        GameObject* canvasObject = GameObject::Create("Canvas", root);
        canvasObject->AddComponent<Canvas>();
        auto* pen = GameObject::Create("Pen", canvasObject)->AddComponent<RectTransform>();
        // With both anchors at the lower left corner, the anchored position counts from there, so
        // viewport (0.5, 0.25) reads as (540, 480).
        pen->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
        GameObject* splineObject = GameObject::Create("Spline", root);
        splineObject->SetActive(false); // Play switches it on
        spline = splineObject->AddComponent<Spline>();
        stroke = SubOutlineFactory::CreateTemplate().Instantiate(root)->GetComponent<SubOutline>();

        loading->uiCamera = uiCamera;
        loading->loadingCamera = camera;
        loading->canvasRect = canvasObject->GetComponent<RectTransform>();
        loading->penRect = pen;
        loading->spline = spline;
        loading->subOutline = stroke;
        loading->color = {0.8f, 0.1f, 0.3f, 1.0f};
        // Off last, once everything is wired: Play has to switch the root on itself.
        root->SetActive(false);
    }
    void TearDown() override {
        engine.reset();
        UserData::Unload();
        PreferenceStore::DeleteAll();
    }
    // A straight line: corner points with no tangents.
    void Line(Vec3 from, Vec3 to) {
        const SplinePoint pts[] = {{SplinePointKind::Corner, from, {}, {}}, {SplinePointKind::Corner, to, {}, {}}};
        spline->SetPoints(pts, false);
    }
    Vec2 Pen() const { return loading->penRect->anchoredPosition; }

    std::unique_ptr<Engine> engine;
    Camera* uiCamera;
    GameObject* root;
    LoadingController* loading;
    Camera* camera;
    Spline* spline;
    SubOutline* stroke;
};

TEST_F(LoadingTest, PlaySwitchesTheScreenOnAndTheInterfaceCameraOff) {
    Line({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    GameObject* inside = GameObject::Create("Inside", root);
    // One object sits under the root and one does not, so the end of loading can tell going off
    // with the root apart from being switched off by the controller.
    GameObject* outside = GameObject::Create("Outside");
    inside->SetActive(false);
    outside->SetActive(false);
    loading->enabledObjects = {inside, outside};
    loading->Play();
    EXPECT_TRUE(root->ActiveSelf());
    EXPECT_TRUE(loading->IsLoading());
    EXPECT_TRUE(spline->gameObject().ActiveSelf());
    EXPECT_FALSE(uiCamera->gameObject().ActiveSelf());
    EXPECT_TRUE(inside->ActiveSelf());
    EXPECT_TRUE(outside->ActiveSelf());
    EXPECT_NEAR(stroke->TotalLength(), 10.0f, 1e-4f) << "the stroke is set up from the spline's samples";
    EXPECT_TRUE(stroke->gameObject().GetChild(0)->ActiveSelf()) << "the dotted guide shows";
    EXPECT_EQ(stroke->OwnMaterial()->GetColor(SubOutline::shaderId_Color), loading->color);

    // The frame limit makes a loading that never ends fail here instead of hanging. Ten units take
    // 0.4 s to draw, so with the pauses about 84 of the 600 frames are needed.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 600 && loading->IsLoading(); ++i) engine->Frame(kDt);
        return !loading->IsLoading();
    }());
    EXPECT_TRUE(uiCamera->gameObject().ActiveSelf()) << "the interface camera is back";
    EXPECT_FALSE(inside->ActiveInHierarchy()) << "goes off with the root";
    EXPECT_TRUE(outside->ActiveSelf()) << "not switched off again";
}

TEST_F(LoadingTest, PlayingAgainSetsTheStrokeUpAnewFromTheSpline) {
    auto playToEnd = [&] {
        loading->Play();
        for (int i = 0; i < 1200 && loading->IsLoading(); ++i) engine->Frame(kDt);
        return !loading->IsLoading();
    };
    Line({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(playToEnd());
    ASSERT_TRUE(stroke->IsCompleted());

    Line({-10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    // Called directly rather than through playToEnd, because the reset state has to be read before
    // a frame draws. A length added to the first run's would be 30, not 20.
    loading->Play();
    EXPECT_NEAR(stroke->TotalLength(), 20.0f, 1e-4f) << "measured anew, not added to the first";
    EXPECT_EQ(stroke->GetDrawLength(), 0.0f);
    EXPECT_FALSE(stroke->IsCompleted());
    EXPECT_FALSE(stroke->IsStartDotVisible());
    EXPECT_EQ(stroke->RevealValue(), 0.0f);
    for (int i = 0; i < 1200 && loading->IsLoading(); ++i) engine->Frame(kDt);
    ASSERT_FALSE(loading->IsLoading());
    EXPECT_TRUE(stroke->IsCompleted());
    EXPECT_NEAR(stroke->GetDrawLength(), 20.0f, 25.0f * kDt) << "the whole new length, within one step";
}

TEST_F(LoadingTest, TheStrokeAdvancesAtTheFixedSpeedBetweenTwoPauses) {
    // Length 100 at 25 units per second: 4 s of drawing, 240 frames.
    Line({-50.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f});
    loading->Play();
    int frame = 0, firstDraw = -1, lastDraw = -1, off = -1;
    float previous = 0.0f;
    // About 301 frames are expected. If loading never ends, the limit stops the loop, off stays -1
    // and the check on the last pause fails.
    while (frame < 1000 && off < 0) {
        engine->Frame(kDt);
        ++frame;
        // Frames of the pauses do not grow the stroke and are passed over, so firstDraw and
        // lastDraw bracket the drawing; a shortened last step would fail the check on growth.
        if (stroke->GetDrawLength() > previous) {
            if (firstDraw < 0) firstDraw = frame;
            lastDraw = frame;
            EXPECT_NEAR(stroke->GetDrawLength() - previous, kDt * 25.0f, 1e-4f) << "frame " << frame;
            previous = stroke->GetDrawLength();
        }
        if (!loading->IsLoading()) off = frame;
    }
    EXPECT_NEAR(firstDraw, 31, 1) << "after half a second";
    EXPECT_NEAR(lastDraw - firstDraw + 1, 240, 1);
    EXPECT_NEAR(off - lastDraw, 31, 1) << "half a second after the walker completed";
    EXPECT_TRUE(stroke->IsCompleted());
    EXPECT_NEAR(stroke->GetDrawLength(), 100.0f, 25.0f * kDt) << "the whole length, within one step";
}

TEST_F(LoadingTest, ThePenFollowsTheHeadThroughTheLoadingCamera) {
    // The camera shows y = -5 at viewport 0.25; the head crosses x = 0 (viewport
    // 0.5) after 5 units, 12 frames of drawing.
    camera->transform().localPosition = {0.0f, 0.0f, 0.0f};
    Line({-5.0f, -5.0f, 0.0f}, {5.0f, -5.0f, 0.0f});
    loading->Play();
    while (stroke->GetDrawLength() == 0.0f) engine->Frame(kDt);
    // The loop above stops after the first frame that draws, so 11 more make 12, and 12 * 25 / 60
    // is 5 units: from x = -5 to 0.
    for (int i = 1; i < 12; ++i) engine->Frame(kDt);
    EXPECT_NEAR(stroke->GetCurrentDrawPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Pen().x, 540.0f, 0.1f);
    EXPECT_NEAR(Pen().y, 480.0f, 0.1f);

    // Moving the loading camera moves the pen, not the head.
    camera->transform().localPosition = {5.625f, 0.0f, 0.0f}; // the head is now on the left edge
    const float before = stroke->GetCurrentDrawPosition().x;
    // One frame lets the pen catch up with the moved camera; the head advances in it too, so it is
    // read again rather than taken as 0.
    engine->Frame(kDt);
    const float head = stroke->GetCurrentDrawPosition().x;
    EXPECT_GT(head, before);
    // The view now spans x = 0 to 11.25, so the pen is at head / 11.25 of 1080 pixels: a head at
    // 0.417 gives 40.
    EXPECT_NEAR(Pen().x, (head / 5.625f) * 540.0f, 0.1f);
    EXPECT_NEAR(Pen().y, 480.0f, 0.1f);
}

TEST_F(LoadingTest, TheBannerIsHiddenThroughoutAndShownInTheStepThatEndsLoading) {
    AdsUtility::SetBannerVisible(true);
    ASSERT_TRUE(AdsUtility::IsBannerVisible());
    Line({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    loading->Play();
    EXPECT_FALSE(AdsUtility::IsBannerVisible()) << "hidden as the routine starts";
    int frames = 0;
    while (loading->IsLoading() && frames < 600) {
        EXPECT_FALSE(AdsUtility::IsBannerVisible()) << "frame " << frames;
        engine->Frame(kDt);
        ++frames;
    }
    // No frame runs between the loop's end and these checks, so the banner must be back in the
    // very frame that ended loading.
    EXPECT_FALSE(loading->IsLoading());
    EXPECT_TRUE(AdsUtility::IsBannerVisible());
}

TEST_F(LoadingTest, WithoutAStrokeItStillEndsAfterThePauses) {
    LogCapture log;
    loading->subOutline = nullptr;
    loading->Play();
    EXPECT_TRUE(log.Contains("LoadingController"));
    int frames = 0;
    while (loading->IsLoading() && frames < 600) {
        engine->Frame(kDt);
        ++frames;
    }
    EXPECT_NEAR(frames, 61, 2) << "two half-second pauses";
    EXPECT_TRUE(uiCamera->gameObject().ActiveSelf());
}

} // namespace

// A figure wider than a narrow screen's view widens the loading camera so it
// shows whole with room at the edges; one that fits keeps the authored size.
TEST_F(LoadingTest, TheFigureKeepsClearOfTheEdgesOfANarrowScreen) {
    struct Case {
        int width, height;
        float halfWidth;
        // Half the view's width is size * width / height, and the figure may fill 0.9 of it. At
        // 1080 x 1920 that is 5.06, enough for 5, so 10 stays. At 1080 x 2340 it would be 4.15,
        // too little for 6.75, so the size becomes 6.75 / 0.4154 = 16.25.
        float size; // the orthographic size that follows
    };
    // 9:16 and 9:19.5 screens; the camera's authored size is 10.
    for (const Case c : {Case{1080, 1920, 5.0f, 10.0f}, Case{1080, 2340, 6.75f, 6.75f / (0.9f * 1080.0f / 2340.0f)}}) {
        SCOPED_TRACE(c.height);
        engine->GetSystem<RenderSystem>().SetScreenSize(c.width, c.height);
        camera->orthographicSize = 10.0f;
        camera->transform().localPosition = {0.0f, 0.0f, 0.0f};
        Line({-c.halfWidth, 0.0f, 0.0f}, {c.halfWidth, 0.0f, 0.0f});
        loading->Play();
        engine->Frame(kDt);
        EXPECT_NEAR(camera->orthographicSize, c.size, 1e-3f);
        for (const float x : {-c.halfWidth, c.halfWidth}) {
            // In the widened case the ends fall at 0.05 and 0.95; the bounds leave 0.001 for
            // rounding.
            const Vec3 v = camera->WorldToViewportPoint({x, 0.0f, 0.0f});
            EXPECT_GE(v.x, 0.049f);
            EXPECT_LE(v.x, 0.951f);
        }
        while (root->ActiveSelf()) engine->Frame(kDt);
    }
}
