#pragma once
#include <functional>
#include <string>

// The only way game code asks for advertisements. Each request names where in
// the game it is shown; the outcome is reported as an ad status event with
// that position, and the caller's continuation always runs. Main thread only.
class AdsUtility {
public:
    static void SetBannerVisible(bool flag);
    // The requested visibility, not whether a banner is on screen.
    static bool IsBannerVisible();
    static void ShowInterstitial(const std::string& position, std::function<void()> CloseAction);
    static void ShowRewarded(const std::string& position, std::function<void()> SucceedAction,
                             std::function<void()> FailAction);
};
