/*
 * Checks how AdManager answers requests for interstitial, rewarded and banner advertisements:
 * which callbacks run, in what order and when, and what it logs, counts and reports as revenue. A
 * test first sets its test-mode settings and log recorders, then starts the scene, because the
 * first loads already depend on them. It then moves time forward with Step, RunSeconds or RunUntil
 * and compares callbacks, log times, analytics events and stored preferences with exact
 * expectations. The tests share state through the manager's public fields, UserData::current,
 * static RemoteConfigControl values and the preference store, and several write to these directly
 * to reach a rare state quickly.
 */
#include "engine/core/Log.h"
#include "tests/services/ServicesTestSupport.h"
#include <cmath>

namespace {

using namespace servicestest;

// Records which callbacks of a request ran, in order.
struct Calls {
    // Grows across requests when one Calls object is reused, so an expectation may cover two
    // requests: a refused one followed by a shown one gives closed, succeeded.
    std::vector<std::string> order;
    // The returned function holds a pointer to this object, not a copy. The object must therefore
    // stay in place and alive for as long as the manager may still run the callback.
    std::function<void()> Closed() {
        return [this] { order.push_back("closed"); };
    }
    std::function<void()> Succeeded() {
        return [this] { order.push_back("succeeded"); };
    }
    std::function<void()> Failed() {
        return [this] { order.push_back("failed"); };
    }
    using List = std::vector<std::string>;
};

class AdManagerTest : public ServicesTest {
protected:
    // ShowInterstitialAd takes the closed callback first, then succeeded, then failed. All three
    // have the same type, so a swapped order would compile and only show up as wrong names in the
    // recorded order.
    void ShowInterstitial(AdManager* m, Calls& calls) {
        m->ShowInterstitialAd(calls.Closed(), calls.Succeeded(), calls.Failed());
    }
};

TEST_F(AdManagerTest, StartDelayIsTenRealSecondsFromStart) {
    StartServices();
    AddTracker();
    AdManager* m = AddAdManager();
    engine->time.timeScale = 0.5f; // game time runs slow; the delay must not
    Step();
    const double started = Now();
    // Stops 0.1 s short of the delay with an advertisement already loaded. The refusal below can
    // then only come from the delay, since an empty slot would give failed and closed instead.
    ASSERT_TRUE(RunUntil([&] { return Now() >= started + 9.9; }, 20.0));
    ASSERT_TRUE(InterstitialReady());
    EXPECT_FALSE(m->doneAdsInterval);
    Calls calls;
    ShowInterstitial(m, calls);
    EXPECT_EQ(calls.order, Calls::List{"closed"});
    EXPECT_TRUE(InterstitialReady()) << "nothing was shown";

    // One second is enough only if the delay follows real time. At half speed a delay in game time
    // would have reached about 5 of its 10 seconds here, and this wait would run out.
    ASSERT_TRUE(RunUntil([&] { return m->doneAdsInterval; }, 1.0));
    EXPECT_GE(Now() - started, 10.0 - 1e-6);
    // The flag can only be seen to change on a step, so it may be up to one frame late; the 1e-6
    // in the lower bound absorbs floating-point rounding.
    EXPECT_LE(Now() - started, 10.0 + kFrame);
    ShowInterstitial(m, calls);
    Step();
    // The leading closed belongs to the refused request. The second request has only succeeded so
    // far, because its advertisement is still on screen after one step.
    EXPECT_EQ(calls.order, (Calls::List{"closed", "succeeded"}));
}

struct RetryCase {
    const char* name;
    const char* loadLine;
    // A pointer to member lets the same test body read the retry counter of either format.
    int AdManager::*attempt;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class AdManagerRetry : public AdManagerTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(AdManagerRetry, FailedLoadsRetryAfterDoublingDelaysCappedAt64) {
    settings.adTestMode.fillRate = 0.0;
    // Created before the scene starts so that the very first load is recorded as well; the gaps
    // below are counted from it.
    TimedLog log;
    AdManager* m = StartAdScene(false);
    // The eight delays add up to 254 s, and the extra 10 s leave room for start-up and the latency
    // of each load. That yields at least nine loads: the first one and eight retries.
    RunSeconds(2.0 + 4 + 8 + 16 + 32 + 64 + 64 + 64 + 10);
    const std::vector<double> loads = log.TimesOf(std::string("Ads test mode: load ") + GetParam().loadLine);
    ASSERT_GE(loads.size(), 9u);
    const double latency = settings.adTestMode.loadLatency;
    // The delay is 2 to the power of the failure count, with the exponent held at 6: failure 3
    // waits 8 s, failure 6 waits 64 s, and failures 7 and 8 still wait 64 s.
    const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
    for (size_t k = 0; k < 8; ++k) {
        // Two load lines are one latency plus one delay apart, since the delay begins when the
        // load fails and not when it starts. Subtracting the latency leaves the delay alone.
        const double gap = loads[k + 1] - loads[k] - latency;
        EXPECT_GE(gap, expected[k] - 1e-6) << "after failure " << k + 1;
        EXPECT_LE(gap, expected[k] + 2 * kFrame + 1e-6) << "after failure " << k + 1;
    }
    // The counter goes on counting after the delay has reached its cap, so it must equal the
    // number of logged failures rather than stop at 6.
    EXPECT_EQ(m->*GetParam().attempt,
              static_cast<int>(log.Count(std::string("load ") + GetParam().loadLine + " failed")));
}

// Both formats load into the same log, so each case carries the word and unit id that tell its
// lines apart. The last argument names the tests, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Formats, AdManagerRetry,
    ::testing::Values(RetryCase{"Interstitial", "INTER 0a1b2c3d4e5f6071", &AdManager::interstitialRetryAttempt},
                      RetryCase{"Rewarded", "REWARDED 1b2c3d4e5f607182", &AdManager::rewardedRetryAttempt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, SuccessfulLoadResetsTheRetryCount) {
    settings.reachability = sdk::ReachabilitySource::NotReachable;
    settings.adTestMode.autoCloseSeconds = 1.0;
    TimedLog log;
    AdManager* m = StartAdScene(false);
    // Three failures need the waits of 2 s and 4 s between them, well within the limit. The next
    // retry is then 8 s away, which the 20 s wait below covers.
    ASSERT_TRUE(RunUntil([&] { return m->interstitialRetryAttempt == 3; }, 30.0));
    sdk::Services::SetReachabilitySource(sdk::ReachabilitySource::LocalAreaNetwork);
    ASSERT_TRUE(RunUntil([&] { return InterstitialReady(); }, 20.0));
    EXPECT_EQ(m->interstitialRetryAttempt, 0);
    ASSERT_TRUE(RunUntil([&] { return m->doneAdsInterval; }, 11.0));

    // The advertisement already loaded can still be shown offline, but the reload after its
    // dismissal fails. That failure must count as number 1, not number 4.
    sdk::Services::SetReachabilitySource(sdk::ReachabilitySource::NotReachable);
    Calls calls;
    ShowInterstitial(m, calls);
    ASSERT_TRUE(RunUntil([&] { return !calls.order.empty() && calls.order.back() == "closed"; }, 5.0));
    ASSERT_TRUE(RunUntil([&] { return m->interstitialRetryAttempt == 1; }, 2.0));
    const size_t before = log.TimesOf("Ads test mode: load INTER " + kInter).size();
    // Long enough for a first retry after 2 s, but too short for the second one, 4 s later, or for
    // the 16 s that a fourth failure in a row would wait. Exactly one more load line is expected.
    RunSeconds(2.0 + 0.2);
    EXPECT_EQ(log.TimesOf("Ads test mode: load INTER " + kInter).size(), before + 1)
        << "the first retry waits 2 s again";
}

TEST_F(AdManagerTest, RemoteIntervalOf45SecondsSeparatesInterstitials) {
    // Must be written before Initialize, which fetches the value. The fetched number is expected
    // both in the static field and in the preferences.
    folder.Write("remote_config.json", R"({"interstitialAds_Interval": 45})");
    AdManager* m = StartAdScene();
    RemoteConfigControl::Instance()->Initialize();
    ASSERT_TRUE(RunUntil([] { return RemoteConfigControl::Instance()->isDataFetched; }, 2.0));
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 45);
    EXPECT_EQ(eng::PreferenceStore::GetInt("interstitialAds_Interval"), 45);

    Calls first;
    ShowInterstitial(m, first);
    ASSERT_TRUE(RunUntil([&] { return first.order.size() == 2; }, 5.0));
    EXPECT_EQ(first.order, (Calls::List{"succeeded", "closed"}));
    // The interval is measured from the dismissal, not from the request or the moment of display.
    const double closedAt = Now();

    // One second short of the remote value and well past the 30 s that apply without it, so a
    // manager still using the default interval would show an advertisement here and fail the test.
    RunSeconds(44.0);
    ASSERT_TRUE(InterstitialReady());
    Calls early;
    ShowInterstitial(m, early);
    EXPECT_EQ(early.order, Calls::List{"closed"});

    ASSERT_TRUE(RunUntil([&] { return m->doneAdsInterval; }, 2.0));
    EXPECT_NEAR(Now() - closedAt, 45.0, kFrame + 1e-6);
    Calls later;
    ShowInterstitial(m, later);
    Step();
    EXPECT_EQ(later.order, Calls::List{"succeeded"});
}

TEST_F(AdManagerTest, RemovedAdsAllowOnlyTheClosedCallbackAndNoBanner) {
    StartServices();
    AddTracker();
    AdManager* m = AddAdManager();
    ASSERT_TRUE(UserData::current);
    UserData::current->adsData.removedAds = true;
    m->SetBannerVisibility(true);
    // Waits until the delay is over and an advertisement is loaded. With both other grounds for
    // refusal gone, the single closed callback must be due to removedAds.
    ASSERT_TRUE(RunUntil([&] { return m->doneAdsInterval && InterstitialReady(); }, 12.0));
    Calls calls;
    ShowInterstitial(m, calls);
    Step();
    EXPECT_EQ(calls.order, Calls::List{"closed"});
    m->SetBannerVisibility(true);
    // Longer than the two seconds after which a requested banner is otherwise created, so its
    // absence is not just a matter of waiting too briefly.
    RunSeconds(3.0);
    EXPECT_FALSE(Ads().IsBannerCreated(kBanner));

    Calls rewarded;
    m->ShowRewardedAd(rewarded.Succeeded(), rewarded.Failed());
    RunSeconds(4.0);
    EXPECT_EQ(rewarded.order, Calls::List{"succeeded"}) << "rewarded advertisements still show";
}

TEST_F(AdManagerTest, NothingLoadedRunsFailedThenClosedAtOnce) {
    settings.reachability = sdk::ReachabilitySource::NotReachable;
    AdManager* m = StartAdScene();
    ASSERT_FALSE(InterstitialReady());
    // Both callbacks run before the call returns, as no step is taken. The second pass shows that
    // the first request left neither a running interval nor stored callbacks behind.
    for (int i = 0; i < 2; ++i) {
        Calls calls;
        ShowInterstitial(m, calls);
        EXPECT_EQ(calls.order, (Calls::List{"failed", "closed"}));
        EXPECT_TRUE(m->doneAdsInterval) << "no interval without a shown advertisement";
    }
}

TEST_F(AdManagerTest, DisplayFailureRunsFailedAndClosedThenStartsIntervalAndReloads) {
    settings.adTestMode.displayFailureRate = 1.0;
    TimedLog log;
    AdManager* m = StartAdScene();
    ASSERT_TRUE(InterstitialReady());
    const std::string loadLine = "Ads test mode: load INTER " + kInter;
    const size_t loadsBefore = log.TimesOf(loadLine).size();
    Calls calls;
    // Holds the number of loads at the moment closed runs, which shows whether the reload came
    // before or after the callback.
    size_t loadsAtClose = 0;
    m->ShowInterstitialAd(
        [&] {
            calls.order.push_back("closed");
            loadsAtClose = log.TimesOf(loadLine).size();
        },
        calls.Succeeded(), calls.Failed());
    // A display failure is not reported inside the call but on the next step. The interval flag is
    // already down by then, so a further request in between would be refused.
    EXPECT_TRUE(calls.order.empty());
    EXPECT_FALSE(m->doneAdsInterval);
    Step();
    EXPECT_EQ(calls.order, (Calls::List{"failed", "closed"}));
    // This order is the reverse of a normal dismissal, where the reload is already under way when
    // closed runs.
    EXPECT_EQ(loadsAtClose, loadsBefore) << "the reload comes after the callbacks";
    EXPECT_EQ(log.TimesOf(loadLine).size(), loadsBefore + 1);
    const double failedAt = Now();
    // Both stored callbacks must be empty after use, or a later advertisement could run those of
    // this request again.
    EXPECT_FALSE(AdManager::interstitialAdClosedEvent);
    EXPECT_FALSE(AdManager::interstitialAdFailedEvent);

    RunSeconds(29.0);
    Calls during;
    ShowInterstitial(m, during);
    EXPECT_EQ(during.order, Calls::List{"closed"});
    ASSERT_TRUE(RunUntil([&] { return m->doneAdsInterval; }, 2.0));
    // The interval counts from the failure and lasts 30 s, the value in force when no remote
    // configuration was fetched. A failed display thus costs the same wait as a shown
    // advertisement.
    EXPECT_NEAR(Now() - failedAt, 30.0, kFrame + 1e-6);
}

TEST_F(AdManagerTest, DismissalStartsIntervalAndReloadsBeforeClosed) {
    TimedLog log;
    AdManager* m = StartAdScene();
    const std::string loadLine = "Ads test mode: load INTER " + kInter;
    Calls calls;
    size_t loadsAtClose = 0, loadsBefore = 0;
    // Starts as true so that the later check for false can pass only if the closed callback ran
    // and saw the interval running.
    bool intervalAtClose = true;
    m->ShowInterstitialAd(
        [&] {
            calls.order.push_back("closed");
            loadsAtClose = log.TimesOf(loadLine).size();
            intervalAtClose = m->doneAdsInterval;
        },
        calls.Succeeded(), calls.Failed());
    Step();
    EXPECT_EQ(calls.order, Calls::List{"succeeded"});
    // Taken after the advertisement is displayed and before it closes, so the one extra load seen
    // by the callback is the reload caused by the dismissal.
    loadsBefore = log.TimesOf(loadLine).size();
    ASSERT_TRUE(RunUntil([&] { return calls.order.size() == 2; }, 5.0));
    EXPECT_EQ(calls.order, (Calls::List{"succeeded", "closed"}));
    EXPECT_EQ(loadsAtClose, loadsBefore + 1) << "reloaded before closed ran";
    EXPECT_FALSE(intervalAtClose);
    EXPECT_FALSE(AdManager::interstitialAdClosedEvent);
    ASSERT_TRUE(RunUntil([&] { return InterstitialReady(); }, 1.0));
}

TEST_F(AdManagerTest, RequestWhileAnInterstitialIsOnScreenOnlyCloses) {
    AdManager* m = StartAdScene();
    Calls first, second;
    ShowInterstitial(m, first);
    Step();
    // The refused request must run its own closed callback at once without replacing the stored
    // ones. Otherwise the first caller would never hear that its advertisement closed.
    ShowInterstitial(m, second);
    EXPECT_EQ(second.order, Calls::List{"closed"});
    ASSERT_TRUE(RunUntil([&] { return first.order.size() == 2; }, 5.0));
    EXPECT_EQ(first.order, (Calls::List{"succeeded", "closed"})) << "the stored callbacks are the first request's";
}

struct EarlyCase {
    const char* name;
    bool rewarded;
    // The impression count before the test's three shows. For interstitials 8 becomes 9, 10 and
    // 11, where 10 is the last number with an event of its own; for rewarded ones 3 becomes 4, 5
    // and 6, with 5 the last.
    int startCount;
    const char* prefix;
    int lastSent;
    int firstUnsent;
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class AdManagerEarlyEvents : public AdManagerTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(AdManagerEarlyEvents, OnlyTheFirstFewImpressionsOfALifetimeAreNamed) {
    const EarlyCase& c = GetParam();
    settings.adTestMode.autoCloseSeconds = 0.5;
    AdManager* m = StartAdScene();
    // Without an interval the three shows can follow each other within the 5 s waits. It is set
    // after the scene has started, as the start delay is a separate wait.
    RemoteConfigControl::interstitialAds_Interval = 0;
    if (c.rewarded) UserData::current->adsData.rewardedImpression = c.startCount;
    else UserData::current->adsData.interstitialImpression = c.startCount;
    for (int i = 0; i < 3; ++i) {
        if (c.rewarded) {
            ASSERT_TRUE(RunUntil([&] { return RewardedReady() && m->doneAdsInterval; }, 5.0));
            m->ShowRewardedAd();
        } else {
            ASSERT_TRUE(RunUntil([&] { return InterstitialReady() && m->doneAdsInterval; }, 5.0));
            m->ShowInterstitialAd();
        }
        // Covers the automatic close after 0.5 s, so the reload is under way before the next round
        // waits for it.
        RunSeconds(1.0);
    }
    const int count =
        c.rewarded ? UserData::current->adsData.rewardedImpression : UserData::current->adsData.interstitialImpression;
    EXPECT_EQ(count, c.startCount + 3);
    const auto names = EventNames();
    // Each number up to the limit must appear exactly once, which also catches an event sent twice
    // for one impression.
    for (int n = c.startCount + 1; n <= c.lastSent; ++n)
        EXPECT_EQ(CountOf(names, c.prefix + std::to_string(n)), 1) << n;
    EXPECT_EQ(CountOf(names, c.prefix + std::to_string(c.firstUnsent)), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AdManagerEarlyEvents,
                         ::testing::Values(EarlyCase{"Interstitial", false, 8, "fs_forced_ads_", 10, 11},
                                           EarlyCase{"Rewarded", true, 3, "fs_rewarded_ads_", 5, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, ImpressionCountsStopAtTheLargestValueAndNameNoNegativeCount) {
    settings.adTestMode.autoCloseSeconds = 0.5;
    AdManager* m = StartAdScene();
    RemoteConfigControl::interstitialAds_Interval = 0;
    // The first show brings this count to the maximum and the second must leave it there; the
    // rewarded count already starts at the maximum. Adding one more would overflow a signed int,
    // and a negative result would fall below the limit for numbered events.
    UserData::current->adsData.interstitialImpression = std::numeric_limits<int>::max() - 1;
    UserData::current->adsData.rewardedImpression = std::numeric_limits<int>::max();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(RunUntil([&] { return InterstitialReady() && RewardedReady() && m->doneAdsInterval; }, 5.0));
        m->ShowInterstitialAd();
        RunSeconds(1.0);
        ASSERT_TRUE(RunUntil([&] { return RewardedReady(); }, 5.0));
        m->ShowRewardedAd();
        RunSeconds(1.0);
    }
    EXPECT_EQ(UserData::current->adsData.interstitialImpression, std::numeric_limits<int>::max());
    EXPECT_EQ(UserData::current->adsData.rewardedImpression, std::numeric_limits<int>::max());
    for (const auto& n : EventNames()) {
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test that catches any number after it, negative ones included.
        EXPECT_EQ(n.rfind("fs_forced_ads_", 0), std::string::npos) << n;
        EXPECT_EQ(n.rfind("fs_rewarded_ads_", 0), std::string::npos) << n;
    }
}

TEST_F(AdManagerTest, NonFiniteRevenueSumsRestartInsteadOfStoppingTheThreshold) {
    settings.adTestMode.interstitialRevenue = 0.004;
    settings.adTestMode.autoCloseSeconds = 0.5;
    AdManager* m = StartAdScene();
    RemoteConfigControl::interstitialAds_Interval = 0;
    // NaN plus any revenue stays NaN and compares false with every threshold, so the event would
    // never be sent again. Infinity would likewise stay in the total for good. Both sums must
    // restart from zero.
    eng::PreferenceStore::SetFloat("TaichiTroasCache", std::numeric_limits<float>::quiet_NaN());
    eng::PreferenceStore::SetFloat("Total_Revenue", std::numeric_limits<float>::infinity());
    eng::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(RunUntil([&] { return InterstitialReady() && m->doneAdsInterval; }, 5.0));
        m->ShowInterstitialAd();
        RunSeconds(1.0);
    }
    ASSERT_EQ(Events("ad_revenue_with_threshold").size(), 1u) << "NaN must not stop the threshold event";
    // The fallback of -1 tells a stored zero apart from a missing key.
    EXPECT_EQ(eng::PreferenceStore::GetFloat("TaichiTroasCache", -1.0f), 0.0f);
    EXPECT_NEAR(eng::PreferenceStore::GetFloat("Total_Revenue"), 0.012f, 1e-6f);
    // One message per key for three shows: after the first revenue the stored sum is finite again,
    // so the later ones have nothing to report.
    EXPECT_EQ(log.Count("\"TaichiTroasCache\" is not a finite number"), 1);
    EXPECT_EQ(log.Count("\"Total_Revenue\" is not a finite number"), 1);
}

TEST_F(AdManagerTest, ThreeRevenuesOf0004CrossTheThresholdOnce) {
    settings.adTestMode.interstitialRevenue = 0.004;
    settings.adTestMode.autoCloseSeconds = 0.5;
    AdManager* m = StartAdScene();
    RemoteConfigControl::interstitialAds_Interval = 0;
    ASSERT_FLOAT_EQ(RemoteConfigControl::taichi_Threshold, 0.01f);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(RunUntil([&] { return InterstitialReady() && m->doneAdsInterval; }, 5.0));
        m->ShowInterstitialAd();
        RunSeconds(1.0);
    }
    std::vector<std::string> revenueEvents;
    for (const auto& n : EventNames())
        if (n == "paid_ad_impression" || n == "ad_revenue_with_threshold") revenueEvents.push_back(n);
    // The cached sum goes 0.004, 0.008, 0.012 and passes 0.01 on the third show. The threshold
    // event comes before the paid event of the same impression, which is why it stands third and
    // not last.
    EXPECT_EQ(revenueEvents, (std::vector<std::string>{"paid_ad_impression", "paid_ad_impression",
                                                       "ad_revenue_with_threshold", "paid_ad_impression"}));
    const auto threshold = Events("ad_revenue_with_threshold");
    ASSERT_EQ(threshold.size(), 1u);
    EXPECT_EQ(threshold[0]["parameters"]["currency"], "usd");
    // The event carries the whole sum, 0.012, not the threshold. The cache then restarts at 0 and
    // drops the excess of 0.002, while Total_Revenue keeps adding up.
    EXPECT_NEAR(threshold[0]["parameters"]["value"].get<double>(), 0.012, 1e-6);
    EXPECT_EQ(eng::PreferenceStore::GetFloat("TaichiTroasCache", -1.0f), 0.0f);
    EXPECT_NEAR(eng::PreferenceStore::GetFloat("Total_Revenue"), 0.012f, 1e-6f);

    const auto paid = Events("paid_ad_impression");
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(Params(paid[0]),
              (std::vector<std::string>{"ad_unit=" + kInter, "ad_format=Interstitial", "ad_network=LocalTestNetwork",
                                        "currency=usd", "value=0.004"}));
    const auto attribution = AttributionLines();
    ASSERT_EQ(attribution.size(), 3u);
    for (const auto& a : attribution) {
        EXPECT_EQ(a["source"], "ironsource_sdk");
        EXPECT_DOUBLE_EQ(a["revenue"].get<double>(), 0.004);
        // The attribution record spells the currency in capitals, whereas the analytics events
        // above use small letters.
        EXPECT_EQ(a["currency"], "USD");
        EXPECT_EQ(a["network"], "LocalTestNetwork");
        EXPECT_EQ(a["unit"], kInter);
        EXPECT_EQ(a["placement"], "");
    }
}

TEST_F(AdManagerTest, RevenueBeforeAnalyticsIsReadyIsDroppedEntirely) {
    // Keeps the tracker from being ready during the first show. The impression is still counted,
    // but its revenue reaches neither the stored sums, the attribution nor the events.
    settings.analytics.dependencyDelay = 30.0;
    AdManager* m = StartAdScene();
    ASSERT_FALSE(Tracker::IsReady());
    m->ShowInterstitialAd();
    RunSeconds(4.0);
    EXPECT_EQ(UserData::current->adsData.interstitialImpression, 1) << "the advertisement was shown";
    EXPECT_FALSE(eng::PreferenceStore::HasKey("TaichiTroasCache"));
    EXPECT_FALSE(eng::PreferenceStore::HasKey("Total_Revenue"));
    EXPECT_TRUE(AttributionLines().empty());
    EXPECT_TRUE(EventNames().empty());

    ASSERT_TRUE(RunUntil([] { return Tracker::IsReady(); }, 30.0));
    ASSERT_TRUE(RunUntil([&] { return m->doneAdsInterval && InterstitialReady(); }, 30.0));
    m->ShowInterstitialAd();
    RunSeconds(4.0);
    EXPECT_EQ(Events("paid_ad_impression").size(), 1u) << "nothing was queued from before";
    EXPECT_EQ(AttributionLines().size(), 1u);
    // Equals the revenue of one impression. Had the first show been kept and added later, the
    // total would be 0.008.
    EXPECT_FLOAT_EQ(eng::PreferenceStore::GetFloat("Total_Revenue"), 0.004f);
}

TEST_F(AdManagerTest, BannerVisibilitySetBeforeCreationIsApplied) {
    settings.adTestMode.bannerRevenue = 0.0005;
    StartServices();
    AddTracker();
    AdManager* m = AddAdManager();
    // The banner does not exist yet, so the manager has to remember the request and apply it when
    // it creates the banner.
    m->SetBannerVisibility(true);
    Step();
    EXPECT_FALSE(Ads().IsBannerCreated(kBanner));
    ASSERT_TRUE(RunUntil([&] { return Ads().IsBannerCreated(kBanner); }, 3.0));
    // The terms add up to 2.15 s from the start, with two frames of tolerance.
    EXPECT_NEAR(Now(), 0.05 + 0.1 + 2.0, 2 * kFrame) << "created two seconds after the SDK initialised";
    EXPECT_TRUE(Ads().IsBannerShowing(kBanner));
    RunSeconds(1.0);
    const auto paid = Events("paid_ad_impression");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(Params(paid[0])[0], "ad_unit=" + kBanner);
    EXPECT_EQ(Params(paid[0])[1], "ad_format=Banner");
    m->SetBannerVisibility(false);
    EXPECT_FALSE(Ads().IsBannerShowing(kBanner));
    EXPECT_FALSE(m->bannerVisible);
}

TEST_F(AdManagerTest, RewardRunsSucceededAQuarterSecondLaterAndStartsTheInterval) {
    TimedLog log;
    AdManager* m = StartAdScene();
    ASSERT_TRUE(RewardedReady());
    double succeededAt = -1.0;
    int succeeded = 0, failed = 0;
    m->ShowRewardedAd(
        [&] {
            ++succeeded;
            succeededAt = Now();
        },
        [&] { ++failed; });
    ASSERT_TRUE(RunUntil([&] { return succeeded > 0; }, 5.0));
    // The time the reward was granted comes from the log, so the quarter second is measured from
    // the grant and not from the request or the close.
    const auto granted = log.TimesOf("Ads test mode: reward granted REWARDED " + kRewarded);
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_GE(succeededAt - granted[0], 0.25 - 1e-6);
    EXPECT_LE(succeededAt - granted[0], 0.25 + kFrame + 1e-6);
    EXPECT_EQ(failed, 0);
    Calls calls;
    ShowInterstitial(m, calls);
    EXPECT_EQ(calls.order, Calls::List{"closed"}) << "a reward starts the interstitial interval";
    // Lets the advertisement finish, to show that its closing does not run the succeeded callback
    // a second time.
    RunSeconds(5.0);
    EXPECT_EQ(succeeded, 1);
    // Unlike the interstitial callbacks, which are empty after use, this one is still set once it
    // has run.
    EXPECT_TRUE(AdManager::rewardedAdSucceededEvent) << "the field is kept";
}

TEST_F(AdManagerTest, RewardedNotReadyRunsFailedAtOnce) {
    settings.reachability = sdk::ReachabilitySource::NotReachable;
    AdManager* m = StartAdScene();
    int succeeded = 0, failed = 0;
    m->ShowRewardedAd([&] { ++succeeded; }, [&] { ++failed; });
    EXPECT_EQ(failed, 1);
    // Failed has already run inside the call; the extra second shows that nothing runs it again
    // later.
    RunSeconds(1.0);
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(failed, 1);
}

TEST_F(AdManagerTest, RewardedDisplayFailureRunsNoCallbackAndReloads) {
    settings.adTestMode.displayFailureRate = 1.0;
    TimedLog log;
    AdManager* m = StartAdScene();
    ASSERT_TRUE(RewardedReady());
    int succeeded = 0, failed = 0;
    m->ShowRewardedAd([&] { ++succeeded; }, [&] { ++failed; });
    RunSeconds(1.0);
    // Here the caller hears nothing, in contrast to an interstitial, where a display failure runs
    // failed and closed. Code that waits for an answer must not rely on one in this case.
    EXPECT_EQ(succeeded + failed, 0);
    EXPECT_TRUE(log.Contains("show REWARDED " + kRewarded + " failed: DisplayFailed"));
    EXPECT_TRUE(RewardedReady()) << "reloaded after the display failure";
}

TEST_F(AdManagerTest, InvalidDeploymentKeepsAdsOffButTheGameGoesOn) {
    settings.sdkKey = "not-a-key";
    // Must exist before the scene starts, because the message about the key is written during
    // start-up. The message may describe the problem but must not contain the key itself.
    eng::LogCapture capture;
    AdManager* m = StartAdScene();
    EXPECT_TRUE(capture.Contains("does not have the form of a key"));
    EXPECT_FALSE(capture.Contains("not-a-key"));
    Calls calls;
    ShowInterstitial(m, calls);
    // The same answer as when nothing is loaded, so a caller that continues from the closed
    // callback is not held up.
    EXPECT_EQ(calls.order, (Calls::List{"failed", "closed"}));
}

} // namespace
