#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/AdTestPanel.h"
#include "game/FirstLevelHint.h"
#include "player/RatePopup.h"
#include "player/SettingsUIController.h"
#include "player/SkinPopup.h"
#include "presentation/CameraMotion.h"
#include "presentation/PencilController.h"
#include "tests/game/PlayTestSupport.h"
#include <cmath>
#include <sstream>

namespace {

struct Shape {
    const char* name;
    int width, height; // pixels
};

// Tablet to tall phone.
const Shape kShapes[] = {{"3x4", 1080, 1440}, {"9x16", 1080, 1920}, {"9x19_5", 1080, 2340}, {"9x21", 1080, 2520}};

// 44 CSS px on the reference phone (390 x 844 CSS px), in canvas units of the
// play canvas (1080 x 1920 reference, width and height matched half and half).
const float kMinControlUnits = 44.0f / std::sqrt((390.0f / 1080.0f) * (844.0f / 1920.0f));

std::string Describe(const eng::Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return s.str();
}

bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

eng::Rect ScreenRect(const eng::GameObject& o) { return o.GetComponent<eng::RectTransform>()->GetScreenRect(); }

} // namespace

// Every screen the player meets, on every screen shape from tablet to tall
// phone: each control a tap would reach lies on screen, clear of the banner
// and of every other control, and is big enough for a finger; each panel lies
// between the top bar and the banner.
class LayoutTest : public PlayFixture, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(GetParam().width, GetParam().height);
        RemoteConfigControl::rateLevels = {1};
        StartWith({testlevels::Simple(2)});
        ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    }

    float Scale() { return Scene().canvas->ScaleFactor(); }
    float BannerTop() {
        const eng::Rect banner = ScreenRect(*Scene().adPanel->banner);
        EXPECT_GT(banner.height, 0.0f);
        return banner.y + banner.height;
    }
    float TopBarBottom() { return ScreenRect(Scene().playUI->playTopCanvasGroup->gameObject()).y; }

    std::vector<eng::Button*> LiveControls() {
        std::vector<eng::Button*> all, live;
        harness->GetEngine().FindObjectsOfType(all);
        for (eng::Button* b : all)
            if (player->IsTappable(b)) live.push_back(b);
        return live;
    }

    // The controls a tap reaches now; `expected` of them at least.
    void CheckControls(const char* state, size_t expected) {
        SCOPED_TRACE(state);
        const auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
        const float w = static_cast<float>(rs.ScreenWidth()), h = static_cast<float>(rs.ScreenHeight());
        const float bannerTop = BannerTop(), minPx = kMinControlUnits * Scale() - 0.5f;
        const std::vector<eng::Button*> live = LiveControls();
        EXPECT_GE(live.size(), expected);
        for (size_t i = 0; i < live.size(); ++i) {
            const std::string name = live[i]->gameObject().name;
            const eng::Rect r = ScreenRect(live[i]->gameObject());
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= w + 0.5f && r.y + r.height <= h + 0.5f)
                << name << " off screen " << Describe(r);
            EXPECT_GE(r.y, bannerTop - 0.5f) << name << " under the banner " << Describe(r);
            EXPECT_GE(std::min(r.width, r.height), minPx) << name << " smaller than a fingertip " << Describe(r);
            for (size_t j = i + 1; j < live.size(); ++j)
                EXPECT_FALSE(Overlap(r, ScreenRect(live[j]->gameObject())))
                    << name << " over " << live[j]->gameObject().name;
        }
    }

    void CheckPanel(const char* name, const eng::GameObject& panel) {
        const auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
        const eng::Rect r = ScreenRect(panel);
        EXPECT_GE(r.x, -0.5f) << name << " " << Describe(r);
        EXPECT_LE(r.x + r.width, static_cast<float>(rs.ScreenWidth()) + 0.5f) << name << " " << Describe(r);
        EXPECT_GE(r.y, BannerTop() - 0.5f) << name << " reaches under the banner " << Describe(r);
        EXPECT_LE(r.y + r.height, TopBarBottom() + 0.5f) << name << " reaches the top bar " << Describe(r);
    }

    void Press(const eng::Button* button) {
        ASSERT_TRUE(player->Tap(button, 5.0f)) << button->gameObject().name << ": " << player->LastFailure();
    }
};

TEST_P(LayoutTest, EveryControlAndPanelFitsTheSafeArea) {
    PlayScene& scene = Scene();
    CheckControls("tracing", 3); // step back and the two corner buttons

    SettingsUIController& settings = *scene.settingsPanel;
    Press(scene.settingsButton.Get());
    ASSERT_TRUE(harness->RunUntil([&] { return settings.CanClose(); }, 2.0f));
    CheckControls("settings", 4); // three toggles and OK
    CheckPanel("settings", settings.rect->gameObject());
    Press(settings.gameObject().FindChild("Box")->FindChild("Close")->GetComponent<eng::Button>());
    ASSERT_TRUE(harness->RunUntil([&] { return !settings.gameObject().ActiveSelf(); }, 2.0f));

    SkinPopup& skins = *scene.skinPopup;
    Press(scene.skinButton.Get());
    ASSERT_TRUE(harness->RunUntil([&] { return skins.CanClose(); }, 2.0f));
    CheckControls("pen set", 1);
    CheckPanel("pen set", skins.rect->gameObject());
    Press(skins.gameObject().FindChild("Box")->FindChild("Close")->GetComponent<eng::Button>());
    ASSERT_TRUE(harness->RunUntil([&] { return !skins.gameObject().ActiveSelf(); }, 2.0f));

    TraceAllOutlines();
    ASSERT_TRUE(player->WaitTappable(scene.colorButtons[2].Get(), 2.0f));
    CheckControls("colours on offer", 6);
    // Done takes the colour buttons' place once they have gone.
    const eng::Rect done = ScreenRect(scene.doneButton->gameObject());
    EXPECT_GE(done.y, BannerTop()) << Describe(done);
    EXPECT_GE(std::min(done.width, done.height), kMinControlUnits * Scale() - 0.5f) << Describe(done);

    ASSERT_TRUE(player->ColorCurrentArea(0)) << player->LastFailure();
    RatePopup& rate = *scene.ratePopup;
    ASSERT_TRUE(harness->RunUntil([&] { return rate.CanClose(); }, 3.0f));
    CheckControls("rating", 7); // five stars, not now, submit
    CheckPanel("rating", rate.rect->gameObject());
    ASSERT_TRUE(player->AnswerRatePopup()) << player->LastFailure();

    ASSERT_TRUE(player->ColorCurrentArea(1)) << player->LastFailure();
    ASSERT_TRUE(player->WaitTappable(scene.nextButton.Get(), 5.0f));
    CheckControls("win", 2);
    // The top bar has gone with the win; its ribbon keeps to the same band.
    const eng::GameObject& ribbon = *scene.playUI->levelCompletedTopCanvasGroup->gameObject().GetChild(0);
    CheckPanel("win ribbon", ribbon);
}

INSTANTIATE_TEST_SUITE_P(ScreenShapes, LayoutTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

namespace {

// Upright viewports in CSS pixels from the smallest phone to a tablet, drawn at
// two device pixels to one: 9:16 to 9:21.5, and 3:4.
const Shape kViewports[] = {{"320x568", 640, 1136}, {"360x640", 720, 1280},  {"390x844", 780, 1688},
                            {"412x915", 824, 1830}, {"360x840", 720, 1680},  {"400x860", 800, 1720},
                            {"430x932", 860, 1864}, {"768x1024", 1536, 2048}};

eng::Rect BoundRect(eng::Camera& camera, eng::Vec4 b) {
    const eng::Vec3 lo = camera.WorldToScreenPoint({b.x, b.y, 0.0f}), hi = camera.WorldToScreenPoint({b.z, b.w, 0.0f});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace

// Where each outline begins, on every upright viewport: the lifted pencil
// waiting at the start lies clear of the top bar's buttons, for every shipped
// level; and on the first level the hint lies clear of the outline to trace,
// of the pencil and of those buttons.
class StartLayoutTest : public PlayFixture, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(GetParam().width, GetParam().height);
        RemoteConfigControl::minLevelShowForceAds = 1000000; // replays load at once, without an interstitial
    }

    std::vector<eng::Rect> TopButtons() {
        std::vector<eng::Button*> all;
        harness->GetEngine().FindObjectsOfType(all);
        const eng::GameObject* top = &Scene().playUI->playTopCanvasGroup->gameObject();
        std::vector<eng::Rect> rects;
        for (eng::Button* b : all)
            for (const eng::GameObject* o = &b->gameObject(); o; o = o->Parent())
                if (o == top) {
                    rects.push_back(ScreenRect(b->gameObject()));
                    break;
                }
        return rects;
    }
    eng::Rect PencilRect() {
        PencilController& pencil = *Controller().pencilInstance;
        return BoundRect(Camera(), Script::SpriteBound(*pencil.body->GetComponent<eng::SpriteRenderer>()));
    }
    // The pencil has reached the start, turned as it will stay, and the camera has framed the outline.
    bool Settled() {
        PencilController& pencil = *Controller().pencilInstance;
        const eng::TweenSystem& tweens = eng::TweenSystem::Get();
        return Controller().CanDraw() && !pencil.LiftDropTween().IsActive() && pencil.Lean() == pencil.LeanTarget() &&
               !tweens.IsTweening(&Camera()) && !tweens.IsTweening(&Controller().cameraMotion->transform());
    }
    ::testing::AssertionResult ClearOfTopButtons(const eng::Rect& r, const std::vector<eng::Rect>& buttons) {
        for (const eng::Rect& b : buttons)
            if (Overlap(r, b))
                return ::testing::AssertionFailure() << Describe(r) << " over a button at " << Describe(b);
        return ::testing::AssertionSuccess();
    }
};

TEST_P(StartLayoutTest, ThePencilAtEveryOutlineStartLiesClearOfTheTopButtons) {
    StartAt(1);
    ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    const std::vector<eng::Rect> buttons = TopButtons();
    ASSERT_GE(buttons.size(), 4u); // step back, settings, gallery, pen set
    const int levels = static_cast<int>(Catalogue()->ListedCount());
    for (int level = 1; level <= levels; ++level) {
        if (level > 1) {
            UserData::current->level = level;
            Controller().ReplayLevel();
        }
        const int outlines = static_cast<int>(Controller().MasterOutlineInstances().size());
        for (int i = 0; i < outlines; ++i) {
            SCOPED_TRACE("level " + std::to_string(level) + " outline " + std::to_string(i));
            if (i > 0) {
                Controller().StopAllRoutines();
                Controller().StartRoutine(Controller().PlaySequence(i, 0, false));
            }
            ASSERT_TRUE(harness->RunUntil([&] { return Settled(); }, 3.0f));
            ASSERT_EQ(Controller().currentMasterOutlineIndex(), i);
            EXPECT_TRUE(ClearOfTopButtons(PencilRect(), buttons));
        }
    }
}

TEST_P(StartLayoutTest, TheFirstHintsLieClearOfWhatIsDrawnThePencilAndTheTopButtons) {
    StartAt(1);
    ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    FirstLevelHint& hint = *Scene().hint;
    const auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
    auto check = [&](FirstLevelHint::Hint which, const char* drawn) {
        SCOPED_TRACE(drawn);
        ASSERT_TRUE(
            harness->RunUntil([&] { return Settled() && hint.Shown() == which && hint.group->alpha >= 1.0f; }, 3.0f));
        const eng::Rect bubble = hint.bubble->GetScreenRect();
        const eng::Rect bound = BoundRect(Camera(), Controller().CurrentBound());
        EXPECT_FALSE(Overlap(bubble, bound)) << Describe(bubble) << " over the " << drawn << " " << Describe(bound);
        EXPECT_FALSE(Overlap(bubble, PencilRect()))
            << Describe(bubble) << " over the pencil " << Describe(PencilRect());
        EXPECT_TRUE(ClearOfTopButtons(bubble, TopButtons()));
        EXPECT_TRUE(bubble.x >= 0.0f && bubble.y >= 0.0f && bubble.x + bubble.width <= rs.ScreenWidth() &&
                    bubble.y + bubble.height <= rs.ScreenHeight())
            << "off screen " << Describe(bubble);
    };
    check(FirstLevelHint::Hint::Draw, "outline");
    TraceAllOutlines();
    PickColor(0);
    check(FirstLevelHint::Hint::Rub, "area");
}

INSTANTIATE_TEST_SUITE_P(Viewports, StartLayoutTest, ::testing::ValuesIn(kViewports),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });
