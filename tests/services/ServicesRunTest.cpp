/*
 * Plays 180 simulated seconds with the settings loaded from deployment.json, once without network
 * and once online, and reads the record files afterwards. A small component finishes levels and
 * asks for interstitials; the next level starts only in the placement's callback, so a request
 * left unanswered would show up as a missing level. Offline the placements fail and the built-in
 * values stay; online the paid impressions, the attribution lines and the stored revenue total
 * must agree.
 */
#include "services/AdsUtility.h"
#include "services/AppEventTracker.h"
#include "tests/services/ServicesTestSupport.h"

// A headless run with the shipped deployment settings: the game moves on level
// after level through interstitial placements, whatever the services do.
namespace {

using namespace servicestest;

// Stands in for the game flow: every few seconds of play it finishes a level
// and moves on through the placement, as the win panel's next button does.
class LevelLoop : public eng::Component {
public:
    int level = 1;
    int requests = 0;
    bool waiting = false;
    float nextAt = 15.0f;

    void Update() override {
        if (waiting || GetEngine().time.time < nextAt) return;
        AppEventTracker::PushEvent_LevelStatus(level, false, 20.0f);
        waiting = true;
        ++requests;
        AdsUtility::ShowInterstitial("next_level", [this] {
            waiting = false;
            ++level;
            // Counted from the callback, so the time an ad takes pushes the next level back and
            // fewer levels fit into the online run.
            nextAt = static_cast<float>(GetEngine().time.time) + 20.0f;
            AppEventTracker::PushEvent_LevelStatus(level, true, 0.0f);
        });
    }
};

void OnServicesReady() { RemoteConfigControl::Instance()->Initialize(); }

class ServicesRunTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Replaces the settings held by the fixture, so the base SetUp has to run first; the tests
        // then change single fields before StartGame.
        settings = sdk::DeploymentSettings::Load(std::string(SB_SOURCE_DIR) + "/content/config/deployment.json");
        ASSERT_TRUE(settings.errors.empty());
    }
    void TearDown() override {
        Tracker::Unsubscribe(&OnServicesReady);
        ServicesTest::TearDown();
    }

    LevelLoop* StartGame() {
        StartServices();
        eng::GameObject* root = eng::GameObject::Create("Game");
        root->AddComponent<TrackerController>();
        root->AddComponent<AdManager>();
        // Subscribed before RunSeconds plays the frames, so that the ready notice cannot be
        // missed.
        Tracker::Subscribe(&OnServicesReady);
        return root->AddComponent<LevelLoop>();
    }
};

TEST_F(ServicesRunTest, WithoutNetworkInterstitialsFailAndTheGameKeepsGoing) {
    settings.reachability = sdk::ReachabilitySource::NotReachable;
    eng::LogCapture log;
    LevelLoop* game = StartGame();
    RunSeconds(180.0);

    // Even with placements that fail at once, levels end at 15, 35 and so on up to 175 s, nine at
    // most.
    EXPECT_GE(game->requests, 8);
    // The level starts at 1 and rises only in the callback, so the two match when no request is
    // left open.
    EXPECT_EQ(game->level, game->requests + 1) << "every request continued";
    const auto results = Events("ad_status");
    ASSERT_EQ(static_cast<int>(results.size()), game->requests) << "the first request comes after the start delay";
    for (const auto& e : results)
        EXPECT_EQ(Params(e), (std::vector<std::string>{"action_name=_force_ads", "status_Ad_position=next_level",
                                                       "status_result=_fail", "status_internet=_no"}));
    // One finish before the request and one start in its callback.
    EXPECT_EQ(static_cast<int>(Events("level_status").size()), 2 * game->requests);
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 30);
    EXPECT_TRUE(RemoteConfigControl::rateLevels.empty());
    EXPECT_TRUE(Events("paid_ad_impression").empty());
    EXPECT_TRUE(AttributionLines().empty());
    EXPECT_GE(log.Count("failed: NoNetwork"), 6) << "loads keep being retried";
}

TEST_F(ServicesRunTest, OnlineTheRecordFilesHoldWhatWasSent) {
    settings.reachability = sdk::ReachabilitySource::LocalAreaNetwork;
    LevelLoop* game = StartGame();
    AdsUtility::SetBannerVisible(true);
    RunSeconds(180.0);

    EXPECT_GE(game->requests, 5);
    EXPECT_EQ(game->level, game->requests + 1);
    EXPECT_EQ(RemoteConfigControl::rateLevels, (std::vector<int32_t>{3, 8, 15})) << "the shipped remote values arrived";
    const auto paid = Events("paid_ad_impression");
    const auto attribution = AttributionLines();
    // The counts must match first, as the loop pairs the lines by index.
    ASSERT_EQ(paid.size(), attribution.size());
    ASSERT_FALSE(paid.empty());
    // Added up in float and in record order, as rounding depends on both; EXPECT_FLOAT_EQ allows
    // for the last few bits.
    float total = 0.0f;
    for (size_t i = 0; i < paid.size(); ++i) {
        EXPECT_EQ(attribution[i]["unit"], paid[i]["parameters"]["ad_unit"]);
        EXPECT_EQ(attribution[i]["network"], paid[i]["parameters"]["ad_network"]);
        EXPECT_DOUBLE_EQ(attribution[i]["revenue"].get<double>(), paid[i]["parameters"]["value"].get<double>());
        total += static_cast<float>(paid[i]["parameters"]["value"].get<double>());
    }
    EXPECT_FLOAT_EQ(eng::PreferenceStore::GetFloat("Total_Revenue"), total);
    int banners = 0;
    for (const auto& p : paid) banners += p["parameters"]["ad_format"] == "Banner";
    // 180 s hold six refreshes of 30 s, and 5 leaves room for the first load.
    EXPECT_GE(banners, 5) << "the shown banner earns once per 30 s refresh";
    for (const auto& e : Events("ad_status")) EXPECT_EQ(e["parameters"]["status_result"], "_succeed");
}

} // namespace
