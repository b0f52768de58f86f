#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/AdTestPanel.h"
#include "player/RatePopup.h"
#include "player/SettingsUIController.h"
#include "player/SkinPopup.h"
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
