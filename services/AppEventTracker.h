#pragma once
#include "services/ML_EVENT_TYPE.h"
#include <string>
#include <string_view>

// The game's analytics reports, one line each. Record-based ones go through
// the dispatch (Tracker) and are dropped until it is ready; "remove_ads" and
// "iap" go to the analytics service directly. Main thread only.
class AppEventTracker {
public:
    static void PushEvent_LevelStatus(int level, bool start, float duration);
    static void PushEvent_Force_Ads(std::string_view position, bool succeeded);
    static void PushEvent_Rewarded_Ads(std::string_view position, bool succeeded);
    static void PushEvent_Feature_ForceAds(int impressionCount);
    static void PushEvent_Feature_RewardedAds(int impressionCount);
    static void PushEventProperty_Level(int value);
    static void PushEventProperty_RemoveAds(bool value);
    static void PushEventMachineLearning(Analytics::ML_EVENT_TYPE eventType);
    static void PushEventML(std::string_view name);
    static void LogEventAdsRevenue(std::string_view name, double currentRev);
    static void PushEventRemove_Ads();
    static void PushEvent_PurchaseRemoveAds();
    static void PushEvent_Iap(std::string_view productId, double price);

    // The shortest decimal text that reads back as the same float ("95.5", "0").
    static std::string DurationText(float seconds);
};
