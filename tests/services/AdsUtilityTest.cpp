/*
 * Checks what game code sees when it asks for advertisements through AdsUtility: when its actions
 * run and which ad_status events are sent. Each request passes through to the AdManager of the
 * started scene, and its outcome comes back as an action and, for some outcomes, an event. The
 * tests compare the number of events before, during and after an action, which fixes the order of
 * the two. Connection and display-failure settings have to be chosen before the scene starts.
 */
#include "services/AdsUtility.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

using namespace servicestest;

class AdsUtilityTest : public ServicesTest {
protected:
    // Joins action name, position and result of each ad_status event with spaces, in the order
    // Events returns them, so one comparison checks content, number and order together.
    std::vector<std::string> AdStatusResults() const {
        std::vector<std::string> out;
        for (const auto& e : Events("ad_status"))
            out.push_back(e["parameters"]["action_name"].get<std::string>() + " " +
                          e["parameters"]["status_Ad_position"].get<std::string>() + " " +
                          e["parameters"]["status_result"].get<std::string>());
        return out;
    }
};

enum class Situation { Removed, StartDelay, Interval, NothingLoaded, Displayed, DisplayFails };

struct InterstitialCase {
    const char* name;
    Situation situation;
    std::vector<std::string> eventsAtOnce; // ad status results right after the request
    // True when the close action must run before ShowInterstitial returns; false when it has to
    // wait for the advertisement to be displayed or to fail.
    bool closedAtOnce;
    std::vector<std::string> eventsAtEnd;
};

void PrintTo(const InterstitialCase& c, std::ostream* os) { *os << c.name; }

class AdsUtilityInterstitial : public AdsUtilityTest, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(AdsUtilityInterstitial, WhatTheCallerObserves) {
    const InterstitialCase& c = GetParam();
    if (c.situation == Situation::NothingLoaded) settings.reachability = sdk::ReachabilitySource::NotReachable;
    if (c.situation == Situation::DisplayFails) settings.adTestMode.displayFailureRate = 1.0;
    AdManager* m = StartAdScene(c.situation != Situation::StartDelay);
    // Half of the ten-second start delay, so the request is made while the delay still runs.
    if (c.situation == Situation::StartDelay) RunSeconds(5.0);
    if (c.situation == Situation::Removed) UserData::current->adsData.removedAds = true;
    // Shows one advertisement and lets it close, so the tested request falls into the interval
    // that follows. The null action also shows that a close action may be left out.
    if (c.situation == Situation::Interval) {
        AdsUtility::ShowInterstitial("warm_up", nullptr);
        RunSeconds(4.0);
        ASSERT_FALSE(m->doneAdsInterval);
    }
    // The warm-up request has sent an event of its own. Remembering the count here lets fresh cut
    // it off, so the expectations cover the tested request alone.
    const size_t before = AdStatusResults().size();
    int closed = 0;
    std::vector<std::string> eventsAtClose;
    AdsUtility::ShowInterstitial("next_level", [&] {
        ++closed;
        // A snapshot taken inside the action; comparing it with the final list shows that no event
        // arrives after the close action.
        eventsAtClose = AdStatusResults();
    });
    auto fresh = [&](std::vector<std::string> all) {
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };
    EXPECT_EQ(fresh(AdStatusResults()), c.eventsAtOnce);
    EXPECT_EQ(closed, c.closedAtOnce ? 1 : 0);
    RunSeconds(5.0);
    EXPECT_EQ(closed, 1) << "the close action always runs, once";
    EXPECT_EQ(fresh(AdStatusResults()), c.eventsAtEnd);
    EXPECT_EQ(fresh(eventsAtClose), c.eventsAtEnd) << "any event comes before the close action";
}

INSTANTIATE_TEST_SUITE_P(
    Situations, AdsUtilityInterstitial,
    ::testing::Values(
        InterstitialCase{"AdsRemoved", Situation::Removed, {}, true, {}},
        InterstitialCase{"StartDelay", Situation::StartDelay, {}, true, {}},
        InterstitialCase{"IntervalRunning", Situation::Interval, {}, true, {}},
        InterstitialCase{"NothingLoaded",
                         Situation::NothingLoaded,
                         {"_force_ads next_level _fail"},
                         true,
                         {"_force_ads next_level _fail"}},
        InterstitialCase{"Displayed", Situation::Displayed, {}, false, {"_force_ads next_level _succeed"}},
        InterstitialCase{"DisplayFails", Situation::DisplayFails, {}, false, {"_force_ads next_level _fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsUtilityTest, TwoRequestsInARowShowOneAdvertisement) {
    StartAdScene();
    int closed = 0;
    AdsUtility::ShowInterstitial("next_level", [&] { ++closed; });
    RunSeconds(4.0);
    EXPECT_EQ(closed, 1);
    AdsUtility::ShowInterstitial("next_level", [&] { ++closed; });
    // Falls into the interval started by the first advertisement, so the action runs at once and
    // the event list below still has a single entry.
    EXPECT_EQ(closed, 2);
    RunSeconds(4.0);
    EXPECT_EQ(AdStatusResults(), std::vector<std::string>{"_force_ads next_level _succeed"});
}

TEST_F(AdsUtilityTest, OfflineEveryAllowedRequestReportsFailWithItsPosition) {
    settings.reachability = sdk::ReachabilitySource::NotReachable;
    StartAdScene();
    int closed = 0;
    // The last position contains spaces, a colon and letters outside ASCII, all of which must
    // reach the event unchanged.
    const char* positions[] = {"next_level", "replay_level", "odd position: ünïcode"};
    // No time passes between the requests, and each one still reports its own failure, because a
    // request with nothing loaded does not start the interval.
    for (const char* p : positions) AdsUtility::ShowInterstitial(p, [&] { ++closed; });
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(AdStatusResults(),
              (std::vector<std::string>{"_force_ads next_level _fail", "_force_ads replay_level _fail",
                                        "_force_ads odd position: ünïcode _fail"}));
    for (const auto& e : Events("ad_status")) EXPECT_EQ(e["parameters"]["status_internet"], "_no");
}

TEST_F(AdsUtilityTest, RewardedOutcomes) {
    settings.reachability = sdk::ReachabilitySource::NotReachable;
    StartAdScene();
    std::vector<std::string> order;
    AdsUtility::ShowRewarded(
        "shop", [&] { order.push_back("succeed"); },
        [&] { order.push_back("fail:" + std::to_string(AdStatusResults().size())); });
    EXPECT_EQ(order, std::vector<std::string>{"fail:0"}) << "FailAction runs before the event";
    EXPECT_EQ(AdStatusResults(), std::vector<std::string>{"_ads_reward shop _fail"});
    AdsUtility::ShowRewarded("shop", nullptr, nullptr);
    EXPECT_EQ(AdStatusResults().size(), 2u) << "missing actions are skipped";
}

TEST_F(AdsUtilityTest, GrantedRewardRunsSucceedActionThenTheEvent) {
    StartAdScene();
    std::vector<std::string> order;
    AdsUtility::ShowRewarded(
        "shop", [&] { order.push_back("succeed:" + std::to_string(AdStatusResults().size())); },
        [&] { order.push_back("fail"); });
    RunSeconds(5.0);
    EXPECT_EQ(order, std::vector<std::string>{"succeed:0"});
    EXPECT_EQ(AdStatusResults(), std::vector<std::string>{"_ads_reward shop _succeed"});
}

TEST_F(AdsUtilityTest, BannerVisibilityIsTheRequestedOne) {
    // Does not wait out the start delay, so the banner has not been created yet and the requested
    // state can differ from what is on screen.
    AdManager* m = StartAdScene(false);
    EXPECT_FALSE(AdsUtility::IsBannerVisible());
    AdsUtility::SetBannerVisible(true);
    EXPECT_TRUE(AdsUtility::IsBannerVisible());
    EXPECT_TRUE(m->bannerVisible);
    EXPECT_FALSE(Ads().IsBannerShowing(kBanner)) << "requested, not yet on screen";
    // Longer than the two seconds after which the banner is created, so the remembered request has
    // taken effect. Hiding it afterwards works at once, without a step.
    RunSeconds(3.0);
    EXPECT_TRUE(Ads().IsBannerShowing(kBanner));
    AdsUtility::SetBannerVisible(false);
    EXPECT_FALSE(Ads().IsBannerShowing(kBanner));
}

} // namespace
