/*
 * Turns the game's advertisement requests into AdManager calls and wraps the callbacks so that
 * outcomes are also reported with the request's position. Without an AdManager, requests count as
 * failed and banner calls do nothing.
 */
#include "services/AdsUtility.h"
#include "services/AdManager.h"
#include "services/AppEventTracker.h"

void AdsUtility::SetBannerVisible(bool flag) {
    if (AdManager* m = AdManager::Instance()) m->SetBannerVisibility(flag);
}

bool AdsUtility::IsBannerVisible() {
    AdManager* m = AdManager::Instance();
    return m && m->bannerVisible;
}

void AdsUtility::ShowInterstitial(const std::string& position, std::function<void()> CloseAction) {
    // The position is captured by value because AdManager may keep these callbacks long after this
    // call returns.
    auto succeeded = [position] { AppEventTracker::PushEvent_Force_Ads(position, true); };
    auto failed = [position] { AppEventTracker::PushEvent_Force_Ads(position, false); };
    if (AdManager* m = AdManager::Instance()) {
        // When AdManager declines because ads are removed or the interval is running, it runs only
        // CloseAction, so no status event is sent.
        m->ShowInterstitialAd(std::move(CloseAction), succeeded, failed);
        return;
    }
    failed();
    if (CloseAction) CloseAction();
}

void AdsUtility::ShowRewarded(const std::string& position, std::function<void()> SucceedAction,
                              std::function<void()> FailAction) {
    auto succeeded = [position, SucceedAction = std::move(SucceedAction)] {
        // The player's reward comes before the report.
        if (SucceedAction) SucceedAction();
        AppEventTracker::PushEvent_Rewarded_Ads(position, true);
    };
    auto failed = [position, FailAction = std::move(FailAction)] {
        if (FailAction) FailAction();
        AppEventTracker::PushEvent_Rewarded_Ads(position, false);
    };
    if (AdManager* m = AdManager::Instance()) {
        m->ShowRewardedAd(succeeded, failed);
        return;
    }
    failed();
}
