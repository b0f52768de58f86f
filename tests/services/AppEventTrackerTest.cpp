/*
 * Checks what AppEventTracker writes for its pushes by reading the recorded analytics lines back.
 * A test brings the services up, adds the tracker and mostly waits until it is ready, then pushes
 * and compares names and parameters in recorded order. Waiting matters because some pushes go
 * through the tracker's dispatch and are dropped while it is not ready, whereas others are
 * recorded directly. The duration table needs no services, as it tests a plain float-to-text
 * conversion.
 */
#include "services/AppEventTracker.h"
#include "tests/services/ServicesTestSupport.h"
#include <cstdlib>

namespace {

using namespace servicestest;

class AppEventTrackerTest : public ServicesTest {
protected:
    // Waits up to 1.0 s for the tracker, because a level_status pushed before IsReady turns true
    // would be dropped. ASSERT_TRUE can be used here because the function returns void.
    void StartReady() {
        StartServices();
        AddTracker();
        ASSERT_TRUE(RunUntil([] { return Tracker::IsReady(); }, 1.0));
    }
};

TEST_F(AppEventTrackerTest, LevelStartAndFinish) {
    StartReady();
    AppEventTracker::PushEvent_LevelStatus(7, true, 0.0f);
    AppEventTracker::PushEvent_LevelStatus(7, false, 95.5f);
    const auto events = Events("level_status");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Params(events[0]), (std::vector<std::string>{"action_name=_start", "level=7", "duration=0"}));
    EXPECT_EQ(Params(events[1]), (std::vector<std::string>{"action_name=_finish", "level=7", "duration=95.5"}));
}

// The text holds the fewest digits that still name the same float. 123456.789f is stored as
// 123456.7890625 and its neighbours lie 0.0078125 away, so 123456.79 reads back to it, while
// 123456.8 would give another float.
TEST(AppEventTrackerDuration, ShortestTextThatReadsBack) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {95.5f, "95.5"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {12.0f, "12"},
        {1e-7f, "1e-07"},
        {123456.789f, "123456.79"},
        {16777216.0f, "16777216"},
        {-2.25f, "-2.25"},
        {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& c : cases) {
        const std::string text = AppEventTracker::DurationText(c.value);
        // Exact equality, since a tolerance would accept a text that names a neighbouring float.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value) << text;
        EXPECT_EQ(text, c.text);
    }
}

struct AdStatusCase {
    const char* name;
    bool rewarded;
    bool succeeded;
    sdk::ReachabilitySource network;
    std::vector<std::string> params;
};

// gtest prints a failing parameter through this overload, found in the type's own namespace, in
// place of a byte dump.
void PrintTo(const AdStatusCase& c, std::ostream* os) { *os << c.name; }

class AppEventTrackerAdStatus : public AppEventTrackerTest, public ::testing::WithParamInterface<AdStatusCase> {};

TEST_P(AppEventTrackerAdStatus, CarriesPositionResultAndInternetAtTheMomentOfTheCall) {
    const AdStatusCase& c = GetParam();
    StartReady();
    // Changed after the tracker is ready, so the event can show the new state only if reachability
    // is read at the push itself.
    sdk::Services::SetReachabilitySource(c.network);
    if (c.rewarded) AppEventTracker::PushEvent_Rewarded_Ads("replay_level", c.succeeded);
    else AppEventTracker::PushEvent_Force_Ads("replay_level", c.succeeded);
    const auto events = Events("ad_status");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Params(events[0]), c.params);
}

// The cases cover both ad kinds and both results; NotReachable gives _no, while carrier data and
// the local network both give _yes.
INSTANTIATE_TEST_SUITE_P(Cases, AppEventTrackerAdStatus,
                         ::testing::Values(AdStatusCase{"ForcedOfflineFail",
                                                        false,
                                                        false,
                                                        sdk::ReachabilitySource::NotReachable,
                                                        {"action_name=_force_ads", "status_Ad_position=replay_level",
                                                         "status_result=_fail", "status_internet=_no"}},
                                           AdStatusCase{"ForcedCarrierSucceed",
                                                        false,
                                                        true,
                                                        sdk::ReachabilitySource::CarrierDataNetwork,
                                                        {"action_name=_force_ads", "status_Ad_position=replay_level",
                                                         "status_result=_succeed", "status_internet=_yes"}},
                                           AdStatusCase{"RewardedLanFail",
                                                        true,
                                                        false,
                                                        sdk::ReachabilitySource::LocalAreaNetwork,
                                                        {"action_name=_ads_reward", "status_Ad_position=replay_level",
                                                         "status_result=_fail", "status_internet=_yes"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppEventTrackerTest, EarlyImpressionAndNamedEvents) {
    StartReady();
    AppEventTracker::PushEvent_Feature_ForceAds(3);
    AppEventTracker::PushEvent_Feature_RewardedAds(10);
    AppEventTracker::PushEventMachineLearning(Analytics::ML_EVENT_TYPE::fs_level_win_5);
    AppEventTracker::PushEventML("custom_name");
    AppEventTracker::LogEventAdsRevenue("rev_name", 0.5);
    // The number is appended to a fixed prefix (3 gives fs_forced_ads_3), and the enum value is
    // sent under its own name.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"fs_forced_ads_3", "fs_rewarded_ads_10", "fs_level_win_5",
                                                      "custom_name", "rev_name"}));
    for (const auto& e : AnalyticsLines()) {
        if (e["kind"] == "event" && e["name"] != "rev_name") {
            EXPECT_TRUE(e["parameters"].empty()) << e.dump();
        }
    }
}

TEST_F(AppEventTrackerTest, UserPropertiesLevelThenRemoveAds) {
    StartReady();
    AppEventTracker::PushEventProperty_Level(1);
    AppEventTracker::PushEventProperty_RemoveAds(false);
    AppEventTracker::PushEventProperty_RemoveAds(true);
    std::vector<std::string> props;
    // Properties share the file with events and are told apart by kind; false followed by true
    // shows that a later value is appended, not written over the earlier one.
    for (const auto& l : AnalyticsLines())
        if (l["kind"] == "user_property")
            props.push_back(l["name"].get<std::string>() + "=" + l["parameters"]["value"].get<std::string>());
    EXPECT_EQ(props, (std::vector<std::string>{"unlock_level=1", "status_remove_ads=false", "status_remove_ads=true"}));
}

TEST_F(AppEventTrackerTest, DirectEventsDoNotWaitForTheDispatch) {
    // An unavailable dependency keeps the tracker from becoming ready, so the pushes below show
    // which of them depend on that.
    settings.analytics.dependencyStatus = sdk::DependencyStatus::UnavailableOther;
    StartServices();
    AddTracker();
    RunSeconds(0.5);
    ASSERT_FALSE(Tracker::IsReady());
    AppEventTracker::PushEventRemove_Ads();
    AppEventTracker::PushEvent_PurchaseRemoveAds();
    AppEventTracker::PushEvent_Iap("pack_1", 1.99);
    AppEventTracker::PushEvent_LevelStatus(1, true, 0.0f); // through the dispatch: dropped
    // Two different pushes both write remove_ads, hence the repeated name.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"remove_ads", "remove_ads", "iap"}));
    const auto iap = Events("iap");
    EXPECT_EQ(iap[0]["parameters"]["id"], "pack_1");
    EXPECT_DOUBLE_EQ(iap[0]["parameters"]["value"].get<double>(), 1.99);
}

} // namespace
