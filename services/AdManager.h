#pragma once
#include "engine/scene/Routine.h"
#include "sdk/AdMediation.h"
#include "services/SingletonComponent.h"
#include <functional>
#include <string>
#include <string_view>

// The one component that talks to the ad mediation SDK: keeps an interstitial
// and a rewarded advertisement loaded (retrying after 2, 4, 8, 16, 32, then 64
// seconds), paces interstitials (none in the first 10 real seconds, none within
// the remote interval after the last one), honours removed ads, counts
// impressions and reports every paid impression to analytics and attribution.
class AdManager : public SingletonComponent<AdManager> {
public:
    // Deployment settings (sdk::Services::Deployment()).
    static const std::string& SdkKey();
    static const std::string& InterstitialAdUnitId();
    static const std::string& RewardedAdUnitId();
    static const std::string& BannerAdUnitId();

    static constexpr float kStartDelaySeconds = 10.0f;

    bool doneAdsInterval = true;
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    bool bannerVisible = false;

    // The callbacks of the interstitial being shown, and the last rewarded success callback.
    static inline std::function<void()> interstitialAdClosedEvent;
    static inline std::function<void()> interstitialAdSucceededEvent;
    static inline std::function<void()> interstitialAdFailedEvent;
    static inline std::function<void()> rewardedAdSucceededEvent;

    // ClosedEvent always runs once the game may go on; SucceededEvent at display;
    // FailedEvent when nothing could be shown.
    void ShowInterstitialAd(std::function<void()> ClosedEvent = {}, std::function<void()> SucceededEvent = {},
                            std::function<void()> FailedEvent = {});
    // succeededEvent a quarter of a second after the reward; failedEvent at once when none is ready.
    void ShowRewardedAd(std::function<void()> succeededEvent = {}, std::function<void()> failedEvent = {});
    void SetBannerVisibility(bool flag);

    void Awake() override;
    void Start() override;

    // Seconds before load attempt n+1 after n consecutive failures.
    static float RetryDelay(int attempt);

private:
    void OnSdkInitialized();

    void InitializeInterstitialAds();
    void LoadInterstitial();
    void OnInterstitialLoadedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnit, const sdk::AdError& error);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnit, const sdk::AdError& error,
                                              const sdk::AdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnInterstitialDisplayedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnInterstitialClickedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnInterstitialAdRevenuePaidEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);

    void InitializeRewardedAds();
    void LoadRewardedAd();
    void OnRewardedAdLoadedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnRewardedAdFailedEvent(const std::string& adUnit, const sdk::AdError& error);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnit, const sdk::AdError& error,
                                          const sdk::AdInfo& adInfo);
    void OnRewardedAdDisplayedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnRewardedAdDismissedEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnit, const sdk::AdReward& reward,
                                         const sdk::AdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);

    void InitializeBannerAds();
    void DelayInitBanner();
    void ShowBanner();
    void HideBanner();
    void OnBannerAdRevenuePaidEvent(const std::string& adUnit, const sdk::AdInfo& adInfo);

    void SetAdsInterval();
    void ImpressionSuccessEvent(const sdk::AdInfo* adInfo, std::string_view format);

    eng::Routine WaitAdsStartDelay();
    eng::Routine WaitEndAdsInterval();
    eng::Routine WaitRewarded();

    bool bannerCreated = false;
};
