/*
 * Exercises the test advertisement panel inside the running game. The first test opens the panel
 * directly with a control that counts clicks and closes, and checks touch blocking and the delayed
 * close button. The second starts the local services and follows the whole route from NextLevel()
 * through the panel to the next level.
 */
#include "engine/ui/Text.h"
#include "game/AdTestPanel.h"
#include "game/TouchUtility.h"
#include "outline/MasterOutline.h"
#include "services/AdManager.h"
#include "tests/game/PlayTestSupport.h"
#include <filesystem>

class AdPanelTest : public PlayFixture {
protected:
    AdTestPanel& Panel() { return *Scene().adPanel; }
    // The callbacks capture the fixture, so the control must not be used after the test ends.
    // Every control made here feeds the same two counters.
    sdk::AdPanelControl Control() {
        auto actions = std::make_shared<sdk::AdPanelControl::Actions>();
        actions->close = [this] { ++closes; };
        actions->click = [this] { ++clicks; };
        return sdk::AdPanelControl(actions);
    }
    int closes = 0;
    int clicks = 0;
};

TEST_F(AdPanelTest, ATestAdvertisementCoversTheScreenAndOffersCloseAfterAShortDelay) {
    StartWith({testlevels::Simple(1)});
    ASSERT_TRUE(player->WaitForLoading());
    Panel().Open({sdk::AdFormat::Interstitial, "0a1b2c3d4e5f6071", "LocalTestNetwork", 0.004}, Control());
    Step();
    EXPECT_TRUE(Panel().IsOpen());
    EXPECT_FALSE(Panel().IsCloseShown());
    const std::string detail = Panel().detailText->GetText();
    EXPECT_NE(detail.find("INTER"), std::string::npos) << detail;
    EXPECT_NE(detail.find("LocalTestNetwork"), std::string::npos) << detail;
    // Nothing of the game behind it can be touched.
    harness->TouchDown(0, {360, 700});
    Step();
    EXPECT_TRUE(TouchUtility::TouchedUI());
    harness->TouchUp(0);
    Step(2);
    EXPECT_EQ(clicks, 1) << "a tap on the advertisement is a click";
    // The touch landed on the panel, so the outline behind it must not have started drawing.
    EXPECT_EQ(Controller().CurrentMasterOutline()->GetDrawLength(), 0.0f);

    // Stops 0.3 s short of the delay, which leaves room for the few frames already stepped. The
    // next 0.4 s passes the limit by at least 0.1 s.
    harness->RunSeconds(AdTestPanel::kCloseDelay - 0.3f);
    EXPECT_FALSE(Panel().IsCloseShown());
    harness->RunSeconds(0.4f);
    ASSERT_TRUE(Panel().IsCloseShown());
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(player->Tap(Panel().closeButton.Get()));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(Panel().IsOpen());
}

TEST_F(AdPanelTest, WithTheShippedStandInsNextShowsThePanelAndLoadsOnlyAfterItCloses) {
    const std::string folder = ::testing::TempDir() + "/sb_adpanel_records";
    std::filesystem::create_directories(folder);
    // The record folder is created first, and the services are started before the scene is loaded
    // with StartWith.
    sdk::Services::StartLocal(std::string(SB_SOURCE_DIR) + "/content/config/deployment.json", folder);
    // The fetched values say interstitials from level 2 on.
    StartWith({testlevels::Simple(1), testlevels::Simple(2)}, 2);
    ASSERT_TRUE(player->WaitForLoading());
    EXPECT_FALSE(Panel().IsBannerShown()) << "no banner while loading";
    ASSERT_TRUE(harness->RunUntil([this] { return Panel().IsBannerShown(); }, 5.0f))
        << "the banner strip after loading";
    // Lets the start delay run out before the next level is asked for.
    harness->RunSeconds(AdManager::kStartDelaySeconds);
    Scene().playUI->NextLevel();
    ASSERT_TRUE(RemoteConfigControl::Instance()->isDataFetched);
    // The game starts on level 2, which just meets this minimum. If the value differed, the wait
    // for the panel below would fail for a less obvious reason.
    ASSERT_EQ(RemoteConfigControl::minLevelShowForceAds, 2);
    ASSERT_TRUE(harness->RunUntil([this] { return Panel().IsOpen(); }, 3.0f));
    // The level number stays at 2 while the panel is open and becomes 3 only after the close
    // button is tapped.
    EXPECT_EQ(UserData::current->level, 2) << "waits behind the advertisement";
    ASSERT_TRUE(player->Tap(Panel().closeButton.Get(), 3.0f));
    ASSERT_TRUE(harness->RunUntil([] { return UserData::current->level == 3; }, 2.0f));
    EXPECT_FALSE(Panel().IsOpen());
    std::filesystem::remove_all(folder);
}
