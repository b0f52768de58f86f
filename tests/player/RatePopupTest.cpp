/*
 * Drives the rating popup through simulated frames and checks its animation, its stars, when it
 * may close and what a rating does. The fixture builds the panel by hand and wires its references,
 * then the tests call `Show`, advance time with `Run`, and act as the player would. Opened links
 * land in `opened`, and the rating is recorded in the global `UserData::current`, so both are
 * renewed for each test. Timing is central: a close is refused until the fade-in has finished.
 */
#include "engine/app/Application.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "player/RatePopup.h"
#include "player/UserData.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A rating panel on a canvas as the scene builds it, with the link opener
// replaced so nothing leaves the test.
class RatePopupTest : public ::testing::Test {
protected:
    // Preferences move to memory before the user data is loaded, so the record does not come from
    // stored files and `rated` is not carried over between tests.
    void SetUp() override {
        eng::PreferenceStore::UseMemory();
        UserData::Unload();
        UserData::Load(false);
        previousOpener = eng::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        eng::Application::SetIdentifier("io.sketchbloom.test");
        engine.GetSystem<eng::TweenSystem>();
        eng::GameObject* canvas = eng::GameObject::Create("Canvas");
        canvas->AddComponent<eng::Canvas>();
        panel = eng::GameObject::Create("RatePopup", canvas);
        // The panel stays inactive while it is wired up, so the first `Show` is what brings it on
        // screen.
        panel->SetActive(false);
        group = panel->AddComponent<eng::CanvasGroup>();
        rect = panel->AddComponent<eng::RectTransform>();
        // A start position other than zero lets the tests tell a position derived from the
        // authored one from a fixed one.
        rect->anchoredPosition = {0.0f, 80.0f};
        popup = panel->AddComponent<RatePopup>();
        popup->canvasGroup.Reset(group);
        popup->rect.Reset(rect);
        for (int i = 0; i < RatePopup::kStarCount; ++i) {
            popup->imagesStarGray[static_cast<size_t>(i)].Reset(
                eng::GameObject::Create("Gray", panel)->AddComponent<eng::Image>());
            popup->imagesStarGold[static_cast<size_t>(i)].Reset(
                eng::GameObject::Create("Gold", panel)->AddComponent<eng::Image>());
        }
    }
    void TearDown() override {
        // The opener captures `this`, so it has to be replaced before the fixture is destroyed.
        eng::Application::SetUrlOpener(std::move(previousOpener));
        UserData::Unload();
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not
        // lose one. At 60 frames a second, 0.25 s is 15 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) engine.Frame(1.0f / 60.0f);
    }
    // Returns the number of gold stars and checks on the way that each star shows exactly one of
    // its two images.
    int Lit() {
        int lit = 0;
        for (int i = 0; i < RatePopup::kStarCount; ++i) {
            const bool gold = popup->imagesStarGold[static_cast<size_t>(i)]->gameObject().ActiveSelf();
            const bool gray = popup->imagesStarGray[static_cast<size_t>(i)]->gameObject().ActiveSelf();
            EXPECT_NE(gold, gray) << "star " << i;
            lit += gold ? 1 : 0;
        }
        return lit;
    }
    // Shown and past its fade-in.
    void Open() {
        popup->Show(0.0f);
        Run(0.3f);
        ASSERT_TRUE(popup->CanClose());
    }

    eng::Engine engine;
    // The engine's scene holds these objects; the fixture only points at them and never frees
    // them.
    eng::GameObject* panel = nullptr;
    eng::CanvasGroup* group = nullptr;
    eng::RectTransform* rect = nullptr;
    RatePopup* popup = nullptr;
    std::vector<std::string> opened;
    eng::Application::UrlOpener previousOpener;
};

TEST_F(RatePopupTest, ShowSlidesDownWhileStillClearThenFadesInAfterTheDelay) {
    popup->Show(1.2f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(popup->StartAnchoredPosition(), eng::Vec2(0.0f, 80.0f));
    // The hidden position lies 100 units above the authored one: 80 + 100 = 180.
    EXPECT_EQ(popup->HiddenAnchoredPosition(), eng::Vec2(0.0f, 180.0f));
    EXPECT_EQ(rect->anchoredPosition, popup->HiddenAnchoredPosition());
    EXPECT_EQ(Lit(), 0);
    Run(0.3f);
    EXPECT_EQ(rect->anchoredPosition, popup->StartAnchoredPosition()) << "the slide starts at once";
    EXPECT_EQ(group->alpha, 0.0f);
    // The clock now stands at 1.3 s, just 0.1 s past the delay of 1.2 s, so the fade has begun but
    // not ended. At 1.55 s it must be complete, and only then may the popup close.
    Run(1.0f);
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_FALSE(popup->CanClose());
    Run(0.25f);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(popup->CanClose());
}

TEST_F(RatePopupTest, StarsFromOneToThreeLightAndWaitWhileFourAndFiveRateAtOnce) {
    struct Case {
        int stars;
        bool rates;
    };
    for (const Case c : {Case{1, false}, Case{3, false}, Case{4, true}, Case{5, true}}) {
        SCOPED_TRACE(c.stars);
        // One popup serves all four cases, so the record and the list of links are cleared, or a
        // rating from one case would show up in the next.
        UserData::current->rated = false;
        opened.clear();
        Open();
        popup->SelectStar(c.stars);
        EXPECT_EQ(Lit(), c.stars);
        EXPECT_EQ(UserData::current->rated, c.rates);
        if (c.rates) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=io.sketchbloom.test");
            EXPECT_FALSE(popup->CanClose()) << "closing";
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(popup->CanClose()) << "left open";
            // With one or three stars, `Submit` closes the popup but neither opens the store page
            // nor records a rating.
            popup->Submit();
            EXPECT_TRUE(opened.empty());
            EXPECT_FALSE(UserData::current->rated);
        }
        Run(0.3f);
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_EQ(rect->anchoredPosition, popup->HiddenAnchoredPosition());
    }
}

TEST_F(RatePopupTest, CloseIsRefusedDuringTheFadeIn) {
    popup->Show(0.5f);
    Run(0.4f);
    // At 0.4 s the delay has not even run out. The popup must ignore this call and still reach
    // full alpha.
    popup->Close();
    Run(0.5f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(group->alpha, 1.0f);
    popup->Close();
    Run(0.3f);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(RatePopupTest, HighStarsDuringTheFadeInRateButTheCloseWaits) {
    popup->Show(0.5f);
    Run(0.2f);
    // The rating takes effect at once, but the close that goes with it is refused this early, so
    // the popup stays until `Close` is called again.
    popup->SelectStar(5);
    EXPECT_TRUE(UserData::current->rated);
    EXPECT_EQ(opened.size(), 1u);
    Run(1.0f);
    EXPECT_TRUE(panel->ActiveSelf()) << "the refused close is not remembered";
    popup->Close();
    Run(0.3f);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(RatePopupTest, EveryShowStartsWithNoStarsAndAnotherLinkCanBeSet) {
    Open();
    popup->SelectStar(2);
    popup->Close();
    Run(0.3f);
    popup->storePageLink = "https://example.org/sketchbloom";
    popup->Show(0.0f);
    // Checked before any frame runs, so `Show` itself has to clear the two stars lit last time.
    EXPECT_EQ(Lit(), 0);
    Run(0.3f);
    popup->SelectStar(4);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/sketchbloom");
}
