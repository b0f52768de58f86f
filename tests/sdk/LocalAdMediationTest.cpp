/*
 * Exercises LocalAdMediation, which plays the part of an advertising SDK inside the process: it
 * initialises, loads, shows and pays after set delays. A test adjusts mode, builds the object with
 * Make or MakeInitialised, calls it and lets Run advance the engine. The listeners write each
 * callback into a journal, and most checks compare that journal as a whole, so an extra, missing
 * or misplaced callback fails the test. Delays are measured in engine time, so seconds of waiting
 * cost little real time.
 */
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/LocalAdMediation.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sdk;

// One repeated letter keeps the log checks simple: the whole run must not appear, and the masked
// form is ****KKKK.
const std::string kKey(86, 'K');
const std::string kInter = "0123456789abcdef";
const std::string kRewarded = "1123456789abcdef";
const std::string kBanner = "2123456789abcdef";

class LocalAdMediationTest : public ::testing::Test {
protected:
    // Times are multiples of the 0.05 s frame that Run uses. A refresh time of 0 leaves banners on
    // their first advertisement; the refresh test sets its own.
    LocalAdMediationTest() {
        mode.initDelay = 0.2;
        mode.loadLatency = 0.5;
        mode.autoCloseSeconds = 3.0;
        mode.bannerRefreshSeconds = 0.0;
    }

    // mode is handed over here, so a test must change it before this call. online is read through
    // the lambda whenever the object asks. Listeners are attached before initialisation, so a load
    // that fails for lack of it is recorded too.
    std::unique_ptr<LocalAdMediation> Make() {
        auto ads = std::make_unique<LocalAdMediation>(LocalAdMediation::Options{mode, [this] { return online; }});
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner})
            ads->SetListener(f, Recorder(f));
        // No test expects "init?", so a report of failed initialisation breaks the journal
        // comparison.
        ads->SetInitializedHandler(
            [this](const SdkConfiguration& c) { Note(c.isSuccessfullyInitialized ? "initialised" : "init?"); });
        return ads;
    }

    // Runs 0.3 s, past the 0.2 s delay, then clears the journal so that tests see only what their
    // own calls cause.
    std::unique_ptr<LocalAdMediation> MakeInitialised() {
        auto ads = Make();
        ads->SetSdkKey(kKey);
        ads->Initialize();
        Run(0.3);
        Clear();
        return ads;
    }

    // tag is captured by value because the lambdas outlive this function. They also hold this, so
    // the fixture must outlive the mediation object, which holds for objects local to a test body.
    AdListener Recorder(AdFormat f) {
        const std::string tag(AdFormatName(f));
        AdListener l;
        l.loaded = [this, tag](const std::string&, const AdInfo& a) { Note(tag + " loaded " + a.networkName); };
        l.loadFailed = [this, tag](const std::string&, const AdError& e) {
            Note(tag + " loadFailed " + std::string(AdErrorCodeName(e.code)));
        };
        l.displayed = [this, tag](const std::string&, const AdInfo&) { Note(tag + " displayed"); };
        l.displayFailed = [this, tag](const std::string&, const AdError& e, const AdInfo&) {
            Note(tag + " displayFailed " + std::string(AdErrorCodeName(e.code)));
        };
        l.clicked = [this, tag](const std::string&, const AdInfo&) { Note(tag + " clicked"); };
        l.hidden = [this, tag](const std::string&, const AdInfo&) { Note(tag + " hidden"); };
        l.revenuePaid = [this, tag](const std::string& unit, const AdInfo& a) {
            // std::to_string prints six decimals, so 0.004 is recorded as 0.004000, the form the
            // expected strings use.
            Note(tag + " revenue " + std::to_string(a.revenue) + " " + unit);
        };
        l.rewardReceived = [this, tag](const std::string&, const AdReward& r, const AdInfo&) {
            Note(tag + " reward " + std::to_string(r.amount));
        };
        return l;
    }

    // journal and times grow together, so index i means the same callback in both. TimeOf depends
    // on this, and Clear has to empty both.
    void Note(const std::string& what) {
        journal.push_back(what);
        times.push_back(engine.time.realtimeSinceStartup);
    }

    void Clear() {
        journal.clear();
        times.clear();
    }

    // Rounds to the nearest whole frame: 0.3 / 0.05 + 0.5 is about 6.5, giving 6 frames. Without
    // the 0.5, a quotient just under 6 would be cut to 5.
    void Run(double seconds) {
        const int frames = static_cast<int>(seconds / 0.05 + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(0.05f);
    }

    // Gives the time of the first match, or -1.0 if the text was not noted, which the panel test
    // uses to show that nothing was hidden.
    double TimeOf(const std::string& what) const {
        for (size_t i = 0; i < journal.size(); ++i)
            if (journal[i] == what) return times[i];
        return -1.0;
    }

    DeploymentSettings::AdTestMode mode;
    bool online = true;
    eng::Engine engine;
    eng::LogCapture log;
    std::vector<std::string> journal;
    std::vector<double> times;
};

TEST_F(LocalAdMediationTest, InitialisesAfterItsDelayAndLogsTheKeyMasked) {
    auto ads = Make();
    ads->SetSdkKey(kKey);
    ads->Initialize();
    EXPECT_FALSE(ads->IsInitialized());
    // Three frames, short of the 0.2 s delay. The two frames further down bring the total to 0.25
    // s.
    Run(0.15);
    EXPECT_TRUE(journal.empty());
    Run(0.1);
    EXPECT_EQ(journal, (std::vector<std::string>{"initialised"}));
    EXPECT_TRUE(ads->IsInitialized());
    for (const auto& l : log.Lines()) EXPECT_EQ(l.find(kKey), std::string::npos) << l;
    EXPECT_TRUE(log.Contains("****KKKK"));
}

TEST_F(LocalAdMediationTest, KeyOfTheWrongFormNeverInitialises) {
    auto ads = Make();
    ads->SetSdkKey("short-key");
    ads->Initialize();
    // Ten times the delay. The handler is not called at all for such a key, so the log line is the
    // only sign of the refusal.
    Run(2.0);
    EXPECT_FALSE(ads->IsInitialized());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(log.Contains("does not have the form of a key"));
    EXPECT_FALSE(log.Contains("short-key"));
}

TEST_F(LocalAdMediationTest, LoadArrivesAfterTheLatency) {
    auto ads = MakeInitialised();
    const double start = engine.time.realtimeSinceStartup;
    ads->LoadAd(AdFormat::Interstitial, kInter);
    ads->LoadAd(AdFormat::Interstitial, kInter); // joins the load in flight
    EXPECT_FALSE(ads->IsAdReady(AdFormat::Interstitial, kInter));
    Run(1.0);
    EXPECT_EQ(journal, (std::vector<std::string>{"INTER loaded LocalTestNetwork"}));
    // Callbacks can only come on a frame, so the tolerance is one 0.05 s frame plus a little for
    // rounding.
    EXPECT_NEAR(times[0] - start, 0.5, 0.051);
    EXPECT_TRUE(ads->IsAdReady(AdFormat::Interstitial, kInter));
    EXPECT_FALSE(ads->IsAdReady(AdFormat::Rewarded, kInter)) << "formats keep their own units";
}

// Each case breaks one condition and keeps the others good, so the expected error has a single
// possible cause. With a fill rate of 1.0, chance plays no part.
struct LoadFailureCase {
    const char* name;
    double fillRate;
    bool online;
    bool initialise;
    std::string unit;
    const char* expected;
};

void PrintTo(const LoadFailureCase& c, std::ostream* os) { *os << c.name; }

class LocalAdMediationLoadFailure : public LocalAdMediationTest,
                                    public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LocalAdMediationLoadFailure, ReportsWhyTheLoadFailed) {
    const LoadFailureCase& c = GetParam();
    mode.fillRate = c.fillRate;
    online = c.online;
    // Make leaves the journal empty and MakeInitialised clears it, so either way the load failure
    // must be its only entry.
    auto ads = c.initialise ? MakeInitialised() : Make();
    ads->LoadAd(AdFormat::Rewarded, c.unit);
    // Longer than the 0.5 s latency, so it covers failures reported at once as well as after the
    // wait.
    Run(1.0);
    EXPECT_EQ(journal, (std::vector<std::string>{c.expected}));
    EXPECT_FALSE(ads->IsAdReady(AdFormat::Rewarded, c.unit));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalAdMediationLoadFailure,
    ::testing::Values(LoadFailureCase{"NoFill", 0.0, true, true, kRewarded, "REWARDED loadFailed NoFill"},
                      LoadFailureCase{"Offline", 1.0, false, true, kRewarded, "REWARDED loadFailed NoNetwork"},
                      LoadFailureCase{"NotInitialised", 1.0, true, false, kRewarded,
                                      "REWARDED loadFailed NotInitialized"},
                      LoadFailureCase{"BadUnit", 1.0, true, true, "not-a-unit", "REWARDED loadFailed InvalidAdUnit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalAdMediationTest, SameSeedGivesTheSameFillSequence) {
    mode.fillRate = 0.5;
    mode.seed = 42;
    // Each run builds a new object with the same seed on the same engine. Engine time keeps moving
    // on, so the runs are compared by their journal texts and not by their times.
    auto sequence = [this] {
        Clear();
        auto ads = MakeInitialised();
        for (int i = 0; i < 24; ++i) {
            ads->LoadAd(AdFormat::Interstitial, kInter);
            Run(0.6);
            if (ads->IsAdReady(AdFormat::Interstitial, kInter)) {
                ads->ShowAd(AdFormat::Interstitial, kInter);
                // Outlasts the 3 s automatic close, so the next load starts with nothing on
                // screen.
                Run(3.5);
            }
        }
        return journal;
    };
    const auto first = sequence();
    const auto second = sequence();
    EXPECT_EQ(first, second);
    int fills = 0, misses = 0;
    for (const auto& j : first) {
        fills += j == "INTER loaded LocalTestNetwork";
        misses += j == "INTER loadFailed NoFill";
    }
    // Both outcomes must occur, or equal journals would say little about the seed. The total of 24
    // shows that each load ended in exactly one of them.
    EXPECT_GT(fills, 0);
    EXPECT_GT(misses, 0);
    EXPECT_EQ(fills + misses, 24);
}

TEST_F(LocalAdMediationTest, ShownInterstitialDisplaysPaysAndClosesByItself) {
    mode.interstitialRevenue = 0.004;
    auto ads = MakeInitialised();
    ads->LoadAd(AdFormat::Interstitial, kInter);
    Run(0.6);
    Clear();
    const double shownAt = engine.time.realtimeSinceStartup;
    ads->ShowAd(AdFormat::Interstitial, kInter);
    EXPECT_FALSE(ads->IsAdReady(AdFormat::Interstitial, kInter)) << "showing uses the advertisement up";
    Run(4.0);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"INTER displayed", "INTER revenue 0.004000 " + kInter, "INTER hidden"}));
    // The 0.11 s allows for about two frames on top of the 3 s close time.
    EXPECT_NEAR(TimeOf("INTER hidden") - shownAt, 3.0, 0.11);
    EXPECT_FALSE(ads->IsAdShowing(AdFormat::Interstitial, kInter));
}

TEST_F(LocalAdMediationTest, RewardedGrantsTheRewardBeforeHiding) {
    auto ads = MakeInitialised();
    ads->LoadAd(AdFormat::Rewarded, kRewarded);
    Run(0.6);
    Clear();
    ads->ShowAd(AdFormat::Rewarded, kRewarded);
    Run(4.0);
    // The reward must come before the hidden callback, so that a game which resumes on hidden
    // already knows whether it was earned.
    EXPECT_EQ(journal, (std::vector<std::string>{"REWARDED displayed", "REWARDED revenue 0.010000 " + kRewarded,
                                                 "REWARDED reward 1", "REWARDED hidden"}));
}

TEST_F(LocalAdMediationTest, ShowFailures) {
    // Makes the display of a loaded advertisement fail. The first ShowAd has nothing loaded and
    // must still report NotReady, so that check comes before the failure rate.
    mode.displayFailureRate = 1.0;
    auto ads = MakeInitialised();
    ads->ShowAd(AdFormat::Interstitial, kInter);
    Run(0.1);
    EXPECT_EQ(journal, (std::vector<std::string>{"INTER displayFailed NotReady"}));
    Clear();
    ads->LoadAd(AdFormat::Interstitial, kInter);
    Run(0.6);
    ads->ShowAd(AdFormat::Interstitial, kInter);
    EXPECT_TRUE(journal == std::vector<std::string>{"INTER loaded LocalTestNetwork"}) << "never inside ShowAd";
    // Runs past the 3 s automatic close to show that no hidden callback follows a failed display.
    Run(4.0);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"INTER loaded LocalTestNetwork", "INTER displayFailed DisplayFailed"}));
    // A failed display uses the advertisement up as well, so a new load is needed before the next
    // try.
    EXPECT_FALSE(ads->IsAdReady(AdFormat::Interstitial, kInter));
}

TEST_F(LocalAdMediationTest, PanelHookDecidesWhenTheAdCloses) {
    auto ads = MakeInitialised();
    std::vector<AdPanelRequest> requests;
    AdPanelControl panel;
    // The control is copied out of the hook, so the test can click and close long after the hook
    // has returned.
    ads->SetTestPanelHook([&](const AdPanelRequest& r, AdPanelControl c) {
        requests.push_back(r);
        panel = c;
    });
    ads->LoadAd(AdFormat::Interstitial, kInter);
    Run(0.6);
    ads->ShowAd(AdFormat::Interstitial, kInter);
    Run(10.0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].format, AdFormat::Interstitial);
    EXPECT_EQ(requests[0].adUnitIdentifier, kInter);
    EXPECT_EQ(requests[0].networkName, "LocalTestNetwork");
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_EQ(TimeOf("INTER hidden"), -1.0) << "no automatic close while the game shows a panel";
    panel.Click();
    Run(0.1);
    panel.Close();
    // The second Close and the Click after it must do nothing; the counts below expect one click
    // and one hide.
    panel.Close();
    panel.Click();
    Run(0.1);
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_EQ(journal.back(), "INTER hidden");
    int clicks = 0, hides = 0;
    for (const auto& j : journal) {
        clicks += j == "INTER clicked";
        hides += j == "INTER hidden";
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(hides, 1);
}

TEST_F(LocalAdMediationTest, PanelClosedAfterTheSdkIsGoneDoesNothing) {
    // Declared outside the block so that it outlives the mediation object it controls.
    AdPanelControl panel;
    {
        auto ads = MakeInitialised();
        ads->SetTestPanelHook([&](const AdPanelRequest&, AdPanelControl c) { panel = c; });
        ads->LoadAd(AdFormat::Interstitial, kInter);
        Run(0.6);
        ads->ShowAd(AdFormat::Interstitial, kInter);
        Run(0.1);
        // Drops the load and display entries, so anything noted from here on would come from the
        // destruction or the late Close.
        Clear();
    }
    panel.Close();
    Run(0.5);
    EXPECT_TRUE(journal.empty());
}

TEST_F(LocalAdMediationTest, BannerPaysOncePerAdvertisementWhileShown) {
    auto ads = Make();
    ads->CreateBanner(kBanner, BannerPosition::BottomCenter);
    EXPECT_FALSE(ads->IsBannerCreated(kBanner)) << "before initialisation";
    Clear();
    // The right side runs first, so the uninitialised object lives on through the new one's frames
    // and is destroyed at the assignment.
    ads = MakeInitialised();
    ads->CreateBanner(kBanner, BannerPosition::BottomCenter);
    ads->SetBannerPosition(kBanner, BannerPosition::BottomCenter);
    EXPECT_TRUE(ads->IsBannerCreated(kBanner));
    Run(1.0);
    EXPECT_EQ(journal, (std::vector<std::string>{"BANNER loaded LocalTestNetwork"})) << "hidden banners earn nothing";
    ads->ShowBanner(kBanner);
    // Neither a repeated show nor hiding and showing again may pay twice for the same
    // advertisement.
    ads->ShowBanner(kBanner);
    Run(0.1);
    ads->HideBanner(kBanner);
    ads->ShowBanner(kBanner);
    Run(0.1);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"BANNER loaded LocalTestNetwork", "BANNER revenue 0.000500 " + kBanner}));
    EXPECT_TRUE(ads->IsBannerShowing(kBanner));
}

TEST_F(LocalAdMediationTest, BannerRefreshBringsANewImpression) {
    mode.bannerRefreshSeconds = 10.0;
    auto ads = MakeInitialised();
    ads->CreateBanner(kBanner, BannerPosition::BottomCenter);
    ads->ShowBanner(kBanner);
    // The first advertisement needs 0.5 s and the refreshed one about 10 s more, both inside 11.5
    // s; a third would come only after 20 s.
    Run(11.5);
    int revenues = 0;
    // rfind with position 0 can only match at the start, so this is a prefix test, and the bool
    // adds 0 or 1.
    for (const auto& j : journal) revenues += j.rfind("BANNER revenue", 0) == 0;
    EXPECT_EQ(revenues, 2);
}

} // namespace
