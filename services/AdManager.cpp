/*
 * Drives the interstitial, rewarded and banner formats through sdk::Services::Ads(). Start
 * registers a handler, and once the SDK reports itself initialised each format gets its listener
 * and its first load or creation. From then on the listener events keep the cycle going: a closed
 * or failed advertisement triggers the next load, and paid impressions of all three formats meet
 * in ImpressionSuccessEvent. Interstitials are gated by doneAdsInterval, which timed routines set
 * again, and the game's callbacks wait in static members between the show call and the SDK's
 * event.
 */
#include "services/AdManager.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "player/UserData.h"
#include "sdk/Services.h"
#include "services/AppEventTracker.h"
#include "services/RemoteConfigControl.h"
#include "services/Tracker.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Preference keys of the running sums: the first restarts at each threshold event, the second only
// accumulates. Renaming a key makes its sum start again from 0.
constexpr const char* kTroasCache = "TaichiTroasCache";
constexpr const char* kTotalRevenue = "Total_Revenue";

// Reads as false while no user data is loaded, so advertisements are allowed until a loaded record
// says otherwise.
bool RemovedAds() { return UserData::current && UserData::current->adsData.removedAds; }

// Null while no user data is loaded; impressions shown then are not counted.
AdsData* Counters() { return UserData::current ? &UserData::current->adsData : nullptr; }

// A stored sum that is not a finite number would stop every later threshold
// check (NaN compares false): it restarts from 0, with a line saying so.
float StoredDollars(const char* key) {
    const float value = eng::PreferenceStore::GetFloat(key, 0.0f);
    if (std::isfinite(value)) return value;
    eng::Log::Warning(std::string("AdManager: the stored \"") + key + "\" is not a finite number; counting from 0");
    return 0.0f;
}

// An SDK handler that reaches this component only while it is alive.
template <class... A>
std::function<void(A...)> Bind(AdManager* manager, void (AdManager::*method)(A...)) {
    // The handler holds a Ref and not the raw pointer, because the SDK's listener can outlive this
    // component.
    eng::Ref<AdManager> self(manager);
    return [self, method](A... args) {
        if (AdManager* m = self.Get()) (m->*method)(args...);
    };
}

// Empties the slot before calling, so each stored callback runs at most once, and a callback that
// requests another advertisement can fill the same slot without it being cleared afterwards. An
// empty slot does nothing.
void Run(std::function<void()>& stored) {
    std::function<void()> fn = std::move(stored);
    stored = nullptr;
    if (fn) fn();
}

} // namespace

// The key and unit ids are looked up in the deployment settings at each call, so the settings must
// be installed before Start hands the key to the SDK.
const std::string& AdManager::SdkKey() { return sdk::Services::Deployment().sdkKey; }
const std::string& AdManager::InterstitialAdUnitId() { return sdk::Services::Deployment().interstitialAdUnitId; }
const std::string& AdManager::RewardedAdUnitId() { return sdk::Services::Deployment().rewardedAdUnitId; }
const std::string& AdManager::BannerAdUnitId() { return sdk::Services::Deployment().bannerAdUnitId; }

// Doubles with each failure: attempt 1 gives 2 seconds, 5 gives 32, and 6 or more stays at 64. The
// clamp also keeps the shift count valid for the ever-growing retry counters; 0 or less gives 1
// second.
float AdManager::RetryDelay(int attempt) { return static_cast<float>(1 << std::clamp(attempt, 0, 6)); }

// Loads the user data that RemovedAds and Counters read through UserData::current.
void AdManager::Awake() {
    SingletonComponent<AdManager>::Awake();
    UserData::Load(false);
}

void AdManager::Start() {
    sdk::AdMediation& ads = sdk::Services::Ads();
    eng::Ref<AdManager> self(this);
    // The handler and the key are set before Initialize, so an implementation that reports
    // completion immediately still reaches OnSdkInitialized.
    ads.SetInitializedHandler([self](const sdk::SdkConfiguration&) {
        if (AdManager* m = self.Get()) m->OnSdkInitialized();
    });
    ads.SetSdkKey(SdkKey());
    ads.Initialize();
    StartRoutine(WaitAdsStartDelay());
}

// Holds interstitials back after the start. The flag's initial value is true, so it must be
// cleared before the wait.
eng::Routine AdManager::WaitAdsStartDelay() {
    doneAdsInterval = false;
    co_await eng::WaitForSecondsRealtime(kStartDelaySeconds);
    doneAdsInterval = true;
}

// Nothing is loaded or created before this point; each call below installs a listener first and
// then starts that format.
void AdManager::OnSdkInitialized() {
    eng::Log::Info("Ad mediation SDK initialised");
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeBannerAds();
}

// Closes the gate for interstitials and starts the timer that opens it again. Called after an
// interstitial ends or fails to display, and after a reward.
void AdManager::SetAdsInterval() {
    doneAdsInterval = false;
    StartRoutine(WaitEndAdsInterval());
}

eng::Routine AdManager::WaitEndAdsInterval() {
    // The interval is read before the wait, so a remote value that arrives meanwhile counts from
    // the next interval on.
    const float wait = static_cast<float>(RemoteConfigControl::interstitialAds_Interval);
    co_await eng::WaitForSecondsRealtime(wait);
    doneAdsInterval = true;
}

// --- interstitial ---

void AdManager::InitializeInterstitialAds() {
    sdk::AdListener l;
    l.loaded = Bind(this, &AdManager::OnInterstitialLoadedEvent);
    l.loadFailed = Bind(this, &AdManager::OnInterstitialLoadFailedEvent);
    l.displayFailed = Bind(this, &AdManager::OnInterstitialAdFailedToDisplayEvent);
    l.hidden = Bind(this, &AdManager::OnInterstitialHiddenEvent);
    l.displayed = Bind(this, &AdManager::OnInterstitialDisplayedEvent);
    l.clicked = Bind(this, &AdManager::OnInterstitialClickedEvent);
    l.revenuePaid = Bind(this, &AdManager::OnInterstitialAdRevenuePaidEvent);
    sdk::Services::Ads().SetListener(sdk::AdFormat::Interstitial, std::move(l));
    // The first interstitial load waits a second, while InitializeRewardedAds loads at once, so
    // the two first requests do not coincide.
    Invoke(
        "LoadInterstitial", [this] { LoadInterstitial(); }, 1.0f);
}

void AdManager::LoadInterstitial() { sdk::Services::Ads().LoadAd(sdk::AdFormat::Interstitial, InterstitialAdUnitId()); }

// A successful load ends the series of failures; the next failure waits 2 seconds again.
void AdManager::OnInterstitialLoadedEvent(const std::string&, const sdk::AdInfo&) { interstitialRetryAttempt = 0; }

void AdManager::OnInterstitialLoadFailedEvent(const std::string&, const sdk::AdError&) {
    // Counted before the delay is computed, so the first failure waits RetryDelay(1), 2 seconds.
    // The guard avoids signed overflow.
    if (interstitialRetryAttempt < std::numeric_limits<int>::max()) ++interstitialRetryAttempt;
    Invoke(
        "LoadInterstitial", [this] { LoadInterstitial(); }, RetryDelay(interstitialRetryAttempt));
}

// Three outcomes. With ads removed or the gate closed, only ClosedEvent runs, at once. With the
// gate open but nothing loaded, FailedEvent runs and then ClosedEvent, and the gate stays open so
// the next request may try again. With an advertisement ready, the callbacks are stored and the
// listener events run them later.
void AdManager::ShowInterstitialAd(std::function<void()> ClosedEvent, std::function<void()> SucceededEvent,
                                   std::function<void()> FailedEvent) {
    if (!RemovedAds() && doneAdsInterval) {
        sdk::AdMediation& ads = sdk::Services::Ads();
        if (ads.IsAdReady(sdk::AdFormat::Interstitial, InterstitialAdUnitId())) {
            // The gate closes and the callbacks are stored before ShowAd, since the SDK's events
            // may follow immediately and read them.
            doneAdsInterval = false;
            interstitialAdClosedEvent = std::move(ClosedEvent);
            interstitialAdSucceededEvent = std::move(SucceededEvent);
            interstitialAdFailedEvent = std::move(FailedEvent);
            ads.ShowAd(sdk::AdFormat::Interstitial, InterstitialAdUnitId());
            return;
        }
        if (FailedEvent) FailedEvent();
    }
    if (ClosedEvent) ClosedEvent();
}

void AdManager::OnInterstitialDisplayedEvent(const std::string&, const sdk::AdInfo&) {
    Run(interstitialAdSucceededEvent);
    if (AdsData* counters = Counters()) {
        // The incremented count is stored back and then compared, so impressions up to the tenth
        // each send an event carrying their number, and later ones are only counted.
        const int count = counters->interstitialImpression = UserData::Increment(counters->interstitialImpression);
        if (count <= 10) AppEventTracker::PushEvent_Feature_ForceAds(count);
    }
}

// The show call had already returned, so the game is still waiting: it hears of the failure first
// and is then released through ClosedEvent. The interval restarts although nothing was seen.
void AdManager::OnInterstitialAdFailedToDisplayEvent(const std::string&, const sdk::AdError&, const sdk::AdInfo&) {
    Run(interstitialAdFailedEvent);
    Run(interstitialAdClosedEvent);
    SetAdsInterval();
    LoadInterstitial();
}

void AdManager::OnInterstitialHiddenEvent(const std::string&, const sdk::AdInfo&) {
    // The interval starts before the game continues, so a ClosedEvent that asks for another
    // interstitial finds the gate closed and just gets its own ClosedEvent.
    SetAdsInterval();
    LoadInterstitial();
    Run(interstitialAdClosedEvent);
}

void AdManager::OnInterstitialClickedEvent(const std::string&, const sdk::AdInfo&) {}

void AdManager::OnInterstitialAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    ImpressionSuccessEvent(&adInfo, "Interstitial");
}

// --- rewarded ---

void AdManager::InitializeRewardedAds() {
    sdk::AdListener l;
    l.loaded = Bind(this, &AdManager::OnRewardedAdLoadedEvent);
    l.loadFailed = Bind(this, &AdManager::OnRewardedAdFailedEvent);
    l.displayFailed = Bind(this, &AdManager::OnRewardedAdFailedToDisplayEvent);
    l.displayed = Bind(this, &AdManager::OnRewardedAdDisplayedEvent);
    l.clicked = Bind(this, &AdManager::OnRewardedAdClickedEvent);
    l.hidden = Bind(this, &AdManager::OnRewardedAdDismissedEvent);
    l.rewardReceived = Bind(this, &AdManager::OnRewardedAdReceivedRewardEvent);
    l.revenuePaid = Bind(this, &AdManager::OnRewardedAdRevenuePaidEvent);
    sdk::Services::Ads().SetListener(sdk::AdFormat::Rewarded, std::move(l));
    LoadRewardedAd();
}

void AdManager::LoadRewardedAd() { sdk::Services::Ads().LoadAd(sdk::AdFormat::Rewarded, RewardedAdUnitId()); }

void AdManager::OnRewardedAdLoadedEvent(const std::string&, const sdk::AdInfo&) { rewardedRetryAttempt = 0; }

void AdManager::OnRewardedAdFailedEvent(const std::string&, const sdk::AdError&) {
    // Same backoff as for interstitials, with a counter of its own, so trouble with one format
    // does not slow the other.
    if (rewardedRetryAttempt < std::numeric_limits<int>::max()) ++rewardedRetryAttempt;
    Invoke(
        "LoadRewardedAd", [this] { LoadRewardedAd(); }, RetryDelay(rewardedRetryAttempt));
}

// Checks neither RemovedAds nor doneAdsInterval: rewarded advertisements stay available to players
// who removed ads, and at any moment.
void AdManager::ShowRewardedAd(std::function<void()> succeededEvent, std::function<void()> failedEvent) {
    sdk::AdMediation& ads = sdk::Services::Ads();
    if (ads.IsAdReady(sdk::AdFormat::Rewarded, RewardedAdUnitId())) {
        rewardedAdSucceededEvent = std::move(succeededEvent);
        ads.ShowAd(sdk::AdFormat::Rewarded, RewardedAdUnitId());
        return;
    }
    if (failedEvent) failedEvent();
}

void AdManager::OnRewardedAdDisplayedEvent(const std::string&, const sdk::AdInfo&) {
    if (AdsData* counters = Counters()) {
        const int count = counters->rewardedImpression = UserData::Increment(counters->rewardedImpression);
        if (count <= 5) AppEventTracker::PushEvent_Feature_RewardedAds(count);
    }
}

// The reward is passed on after a short wait by WaitRewarded. It also restarts the interstitial
// interval, so a forced advertisement does not follow directly; dismissing without a reward leaves
// the interval alone.
void AdManager::OnRewardedAdReceivedRewardEvent(const std::string&, const sdk::AdReward&, const sdk::AdInfo&) {
    StartRoutine(WaitRewarded());
    SetAdsInterval();
}

eng::Routine AdManager::WaitRewarded() {
    co_await eng::WaitForSecondsRealtime(0.25f);
    // Calls a copy, because the callback may itself show another rewarded advertisement and so
    // replace the stored function while it runs.
    if (std::function<void()> fn = rewardedAdSucceededEvent) fn();
}

void AdManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const sdk::AdError&, const sdk::AdInfo&) {
    LoadRewardedAd();
}

// Fetches the next one as soon as this one is gone, since readiness is what ShowRewardedAd tests.
void AdManager::OnRewardedAdDismissedEvent(const std::string&, const sdk::AdInfo&) { LoadRewardedAd(); }

void AdManager::OnRewardedAdClickedEvent(const std::string&, const sdk::AdInfo&) {}

void AdManager::OnRewardedAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    ImpressionSuccessEvent(&adInfo, "Rewarded_Video");
}

// --- banner ---

void AdManager::InitializeBannerAds() {
    sdk::AdListener l;
    l.revenuePaid = Bind(this, &AdManager::OnBannerAdRevenuePaidEvent);
    sdk::Services::Ads().SetListener(sdk::AdFormat::Banner, std::move(l));
    // Creation is put off by 2 seconds; visibility requests made until then are remembered in
    // bannerVisible.
    Invoke(
        "DelayInitBanner", [this] { DelayInitBanner(); }, 2.0f);
}

void AdManager::DelayInitBanner() {
    // With ads removed no banner is created and bannerCreated stays false, which turns later show
    // and hide calls into no-ops.
    if (RemovedAds()) return;
    sdk::AdMediation& ads = sdk::Services::Ads();
    ads.CreateBanner(BannerAdUnitId(), sdk::BannerPosition::BottomCenter);
    ads.SetBannerPosition(BannerAdUnitId(), sdk::BannerPosition::BottomCenter);
    // Must be set before SetBannerVisibility, because ShowBanner and HideBanner ignore calls until
    // it is true.
    bannerCreated = true;
    SetBannerVisibility(bannerVisible);
}

void AdManager::SetBannerVisibility(bool flag) {
    bannerVisible = flag;
    if (flag) ShowBanner();
    else HideBanner();
}

// Before the banner exists the flag alone is kept; DelayInitBanner applies it.
void AdManager::ShowBanner() {
    if (bannerCreated && !RemovedAds()) sdk::Services::Ads().ShowBanner(BannerAdUnitId());
}

void AdManager::HideBanner() {
    // Unlike ShowBanner this does not check RemovedAds, so a banner created before the removal can
    // still be hidden.
    if (bannerCreated) sdk::Services::Ads().HideBanner(BannerAdUnitId());
}

void AdManager::OnBannerAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    ImpressionSuccessEvent(&adInfo, "Banner");
}

// --- revenue ---

void AdManager::ImpressionSuccessEvent(const sdk::AdInfo* adInfo, std::string_view format) {
    if (!adInfo || !Tracker::IsReady()) return;
    float revenue = static_cast<float>(adInfo->revenue);
    if (!std::isfinite(revenue)) {
        eng::Log::Warning("AdManager: a " + std::string(format) + " revenue of " + std::to_string(adInfo->revenue) +
                          " dollars is not a finite float; it is not added to the sums");
        // Only the sums use this replacement; the reports below send adInfo->revenue unchanged.
        revenue = 0.0f;
    }
    float cache = StoredDollars(kTroasCache) + revenue;
    sdk::AnalyticsService& analytics = sdk::Services::Analytics();
    // Sends the whole accumulated sum and restarts from 0 without carrying the excess: with a
    // threshold of 0.05, a stored 0.04 plus 0.02 reports 0.06. A threshold of 0 reports at every
    // impression with no negative sum.
    if (cache >= RemoteConfigControl::taichi_Threshold) {
        const sdk::AnalyticsParameter p[] = {sdk::AnalyticsParameter::Text("currency", "usd"),
                                             sdk::AnalyticsParameter::Number("value", static_cast<double>(cache))};
        analytics.LogEvent("ad_revenue_with_threshold", p);
        cache = 0.0f;
    }
    eng::PreferenceStore::SetFloat(kTroasCache, cache);
    eng::PreferenceStore::SetFloat(kTotalRevenue, StoredDollars(kTotalRevenue) + revenue);

    const sdk::AnalyticsParameter p[] = {
        sdk::AnalyticsParameter::Text("ad_unit", adInfo->adUnitIdentifier),
        sdk::AnalyticsParameter::Text("ad_format", std::string(format)),
        sdk::AnalyticsParameter::Text("ad_network", adInfo->networkName),
        sdk::AnalyticsParameter::Text("currency", "usd"),
        sdk::AnalyticsParameter::Number("value", adInfo->revenue),
    };
    analytics.LogEvent("paid_ad_impression", p);

    sdk::AdRevenueRecord record;
    record.source = "ironsource_sdk";
    record.revenue = adInfo->revenue;
    record.currency = "USD";
    record.network = adInfo->networkName;
    record.unit = adInfo->adUnitIdentifier;
    record.placement = adInfo->placement;
    sdk::Services::Attribution().TrackAdRevenue(record);
}
