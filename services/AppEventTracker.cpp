/*
 * Builds the game's analytics reports and hands them on by one of three routes. Typed records and
 * the named ML events go to Tracker, advertisement revenue goes to TrackerController, and purchase
 * events go straight to the analytics service. The functions keep no state; numbers and flags in
 * records are turned into text here.
 */
#include "services/AppEventTracker.h"
#include "sdk/Services.h"
#include "services/Feature_AD_STATUS.h"
#include "services/Feature_LEVEL_STATUS.h"
#include "services/Tracker.h"
#include "services/TrackerController.h"
#include "services/USER_PROPERTIES.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Shared by forced and rewarded advertisements, whose records differ only in the action. Result
// and internet are both set here, so their NONE defaults do not reach the tracker.
void PushAdStatus(Analytics::Feature_AD_STATUS::ACTION_NAME action, std::string_view position, bool succeeded) {
    using R = Analytics::Feature_AD_STATUS;
    R record;
    record.eventName = R::EVENT_NAME::ad_status;
    record.action_name = action;
    record.status_Ad_position = std::string(position);
    record.status_result = succeeded ? R::RESULT::_succeed : R::RESULT::_fail;
    // Connectivity is sampled when the outcome is reported, which can be some time after the
    // advertisement was requested.
    record.status_internet = sdk::Services::IsOnline() ? R::INTERNET::_yes : R::INTERNET::_no;
    Tracker::LogEvent(record);
}

} // namespace

std::string AppEventTracker::DurationText(float seconds) {
    // NaN and the infinities get fixed spellings. NaN would also never pass the equality test
    // below, as it differs from itself.
    if (std::isnan(seconds)) return "NaN";
    if (std::isinf(seconds)) return seconds > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    // Tries more digits until the text reads back as the same float: 95.5 gives 1e+02, then 96,
    // then 95.5, and stops at three digits. Nine significant digits are enough for any float, so
    // the loop ends with an exact text.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(seconds));
        if (std::strtof(buf, nullptr) == seconds) break;
    }
    return buf;
}

void AppEventTracker::PushEvent_LevelStatus(int level, bool start, float duration) {
    using R = Analytics::Feature_LEVEL_STATUS;
    R record;
    record.eventName = R::EVENT_NAME::level_status;
    record.action_name = start ? R::ACTION_NAME::_start : R::ACTION_NAME::_finish;
    // The record carries text, so the level and the duration are converted; the duration is filled
    // in for a start as well as for a finish.
    record.level = std::to_string(level);
    record.duration = DurationText(duration);
    Tracker::LogEvent(record);
}

void AppEventTracker::PushEvent_Force_Ads(std::string_view position, bool succeeded) {
    PushAdStatus(Analytics::Feature_AD_STATUS::ACTION_NAME::_force_ads, position, succeeded);
}

void AppEventTracker::PushEvent_Rewarded_Ads(std::string_view position, bool succeeded) {
    PushAdStatus(Analytics::Feature_AD_STATUS::ACTION_NAME::_ads_reward, position, succeeded);
}

// The count becomes part of the event name, so 3 sends fs_forced_ads_3. AdManager's limit of 10
// keeps the number of distinct names small.
void AppEventTracker::PushEvent_Feature_ForceAds(int impressionCount) {
    Tracker::LogEventML("fs_forced_ads_" + std::to_string(impressionCount));
}

// Same naming scheme, for example fs_rewarded_ads_2; AdManager calls it for counts up to 5.
void AppEventTracker::PushEvent_Feature_RewardedAds(int impressionCount) {
    Tracker::LogEventML("fs_rewarded_ads_" + std::to_string(impressionCount));
}

void AppEventTracker::PushEventProperty_Level(int value) {
    Analytics::USER_PROPERTIES record;
    record.user_properties = Analytics::USER_PROPERTIES_TYPE::unlock_level;
    record.value = std::to_string(value);
    Tracker::SetUserProperties(record);
}

void AppEventTracker::PushEventProperty_RemoveAds(bool value) {
    Analytics::USER_PROPERTIES record;
    record.user_properties = Analytics::USER_PROPERTIES_TYPE::status_remove_ads;
    // Spelled out as a word because user property values are text.
    record.value = value ? "true" : "false";
    Tracker::SetUserProperties(record);
}

void AppEventTracker::PushEventMachineLearning(Analytics::ML_EVENT_TYPE eventType) { Tracker::LogEventML(eventType); }

void AppEventTracker::PushEventML(std::string_view name) { Tracker::LogEventML(name); }

void AppEventTracker::LogEventAdsRevenue(std::string_view name, double currentRev) {
    // Dropped silently while no TrackerController exists.
    if (TrackerController* c = TrackerController::Instance()) c->LogEventAdsRevenue(name, currentRev);
}

void AppEventTracker::PushEventRemove_Ads() { sdk::Services::Analytics().LogEvent("remove_ads"); }

void AppEventTracker::PushEvent_PurchaseRemoveAds() { sdk::Services::Analytics().LogEvent("remove_ads"); }

// Does not wait for the tracker to be ready. The price is sent as a bare number, with no currency
// beside it.
void AppEventTracker::PushEvent_Iap(std::string_view productId, double price) {
    const sdk::AnalyticsParameter p[] = {sdk::AnalyticsParameter::Text("id", std::string(productId)),
                                         sdk::AnalyticsParameter::Number("value", price)};
    sdk::Services::Analytics().LogEvent("iap", p);
}
