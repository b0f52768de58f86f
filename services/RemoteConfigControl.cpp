/*
 * Moves four tuning values between the remote config service, the static fields and the preference
 * store. Initialize registers the current fields as the service's defaults and starts a fetch;
 * FetchComplete activates a successful one and lets RefrectProperties check, parse and cache the
 * values. LoadCachedData is the other way in, from the store. Both ways run ParseData, which keeps
 * rateLevels in step with levelRateData. The values are static and outlive a component, while
 * isDataFetched and OnFetchDone belong to the instance.
 */
#include "services/RemoteConfigControl.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "sdk/Services.h"
#include "sdk/WallClock.h"
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// These strings are the service's keys and the preference store's as well, so renaming one also
// loses touch with the value cached under the old name.
constexpr const char* kInterval = "interstitialAds_Interval";
constexpr const char* kThreshold = "taichi_Threshold";
constexpr const char* kRateData = "levelRateData";
constexpr const char* kMinLevel = "minLevelShowForceAds";

// The value under key when it reads as a whole number in lo..hi; else the
// current one is kept, with one line naming the key and the text.
int32_t TakeInt(const sdk::RemoteConfigService& service, const char* key, int64_t lo, int64_t hi, int32_t current) {
    const sdk::ConfigValue value = service.GetValue(key);
    const std::optional<int64_t> v = value.ReadLong();
    if (v && *v >= lo && *v <= hi) return static_cast<int32_t>(*v);
    eng::Log::Warning(
        std::string("RemoteConfig: \"") + key + "\" holds \"" + value.StringValue().substr(0, 80) + "\", " +
        (v ? "outside " + std::to_string(lo) + ".." + std::to_string(hi) : std::string("not a whole number")) +
        "; keeping " + std::to_string(current));
    return current;
}

// A finite float, at least 0.
float TakeThreshold(const sdk::RemoteConfigService& service, const char* key, float current) {
    const sdk::ConfigValue value = service.GetValue(key);
    const std::optional<double> v = value.ReadDouble();
    // NaN fails the first comparison and positive infinity the second; the upper bound also keeps
    // the narrowing to float in range.
    if (v && *v >= 0.0 && *v <= std::numeric_limits<float>::max()) return static_cast<float>(*v);
    std::ostringstream kept;
    kept << current;
    eng::Log::Warning(std::string("RemoteConfig: \"") + key + "\" holds \"" + value.StringValue().substr(0, 80) +
                      "\", " + (v ? "negative or beyond a float" : "not a number") + "; keeping " + kept.str());
    return current;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A 32-bit decimal integer with optional surrounding white space and one leading sign.
bool ReadInt32(std::string_view s, int32_t& out) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Empty text, blank text and a lone sign end here, so the middle piece of "3||8" is
    // unreadable.
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stopping once v passes 2147483648 keeps v * 10 within 64 bits however long the text is.
        // 2147483648 itself goes on, because its negative is the smallest int32_t.
        if (v > int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
    // What is still too large here is 2147483648 without a minus sign.
    if (v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

} // namespace

void RemoteConfigControl::ResetToDefaults() {
    const RemoteValues defaults;
    interstitialAds_Interval = defaults.interstitialAds_Interval;
    minLevelShowForceAds = defaults.minLevelShowForceAds;
    taichi_Threshold = defaults.taichi_Threshold;
    levelRateData = defaults.levelRateData;
    rateLevels.clear();
}

void RemoteConfigControl::Initialize() {
    // Built from the fields as they stand, so values loaded from the cache before this call become
    // the service's defaults.
    const sdk::ConfigDefaults defaults{
        {kInterval, int64_t{interstitialAds_Interval}},
        {kThreshold, static_cast<double>(taichi_Threshold)},
        {kRateData, levelRateData},
        {kMinLevel, int64_t{minLevelShowForceAds}},
    };
    sdk::Services::RemoteConfig().SetDefaults(defaults);
    eng::Log::Info("RemoteConfig configured and ready!");
    FetchDataAsync();
}

void RemoteConfigControl::FetchDataAsync() {
    eng::Log::Info("Fetching data...");
    // The reply may come after this component is gone; the Ref then reads as null and the reply is
    // dropped, OnFetchDone included.
    eng::Ref<RemoteConfigControl> self(this);
    sdk::Services::RemoteConfig().Fetch(0.0, [self](const sdk::FetchResult& result) {
        if (RemoteConfigControl* c = self.Get()) c->FetchComplete(result);
    });
}

void RemoteConfigControl::FetchComplete(const sdk::FetchResult& fetchTask) {
    if (fetchTask.isCanceled) eng::Log::Info("Fetch canceled.");
    else if (fetchTask.isFaulted) eng::Log::Warning("Fetch encountered an error.");
    else if (fetchTask.isCompleted) eng::Log::Info("Fetch completed successfully!");

    // The task's flags above are only logged; the service's own last status decides whether values
    // are taken.
    sdk::RemoteConfigService& service = sdk::Services::RemoteConfig();
    const sdk::ConfigInfo info = service.Info();
    switch (info.lastFetchStatus) {
    case sdk::LastFetchStatus::Success:
        // Has to come before RefrectProperties, which reads the values back through GetValue.
        service.Activate();
        eng::Log::Info("Remote data loaded and ready (last fetch time " + sdk::WallClock::DateTimeText(info.fetchTime) +
                       ").");
        RefrectProperties();
        break;
    case sdk::LastFetchStatus::Failure:
        if (info.lastFetchFailureReason == sdk::FetchFailureReason::Throttled)
            eng::Log::Warning("Fetch throttled until " + sdk::WallClock::DateTimeText(info.throttledEndTime));
        else if (info.lastFetchFailureReason == sdk::FetchFailureReason::Error)
            eng::Log::Warning("Fetch failed for unknown reason");
        break;
    case sdk::LastFetchStatus::Pending: eng::Log::Info("Latest Fetch call still pending."); break;
    }
    // Runs a copy, so the handler may replace or clear OnFetchDone while it is running.
    if (auto done = OnFetchDone) done();
}

void RemoteConfigControl::RefrectProperties() {
    const sdk::RemoteConfigService& service = sdk::Services::RemoteConfig();
    // A peer's figures are not trusted: a value that is no number of its kind,
    // or out of its range, leaves the one in use (a negative wait would show
    // an interstitial after every level).
    interstitialAds_Interval =
        TakeInt(service, kInterval, 0, std::numeric_limits<int32_t>::max(), interstitialAds_Interval);
    taichi_Threshold = TakeThreshold(service, kThreshold, taichi_Threshold);
    levelRateData = service.GetValue(kRateData).StringValue();
    minLevelShowForceAds = TakeInt(service, kMinLevel, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(), minLevelShowForceAds);
    // levelRateData is cached as received: a text that ParseData can't read is saved too, and
    // gives 3, 8, 15 again when it is loaded.
    ParseData();
    SaveData();
    isDataFetched = true;
}

void RemoteConfigControl::SaveData() {
    eng::PreferenceStore::SetInt(kInterval, interstitialAds_Interval);
    eng::PreferenceStore::SetFloat(kThreshold, taichi_Threshold);
    eng::PreferenceStore::SetString(kRateData, levelRateData);
    eng::PreferenceStore::SetInt(kMinLevel, minLevelShowForceAds);
}

void RemoteConfigControl::LoadCachedData() {
    // The cache is a file on the device: the same ranges as a fetch.
    if (const int v = eng::PreferenceStore::GetInt(kInterval, interstitialAds_Interval); v >= 0)
        interstitialAds_Interval = v;
    else
        eng::Log::Warning(std::string("RemoteConfig: the cached \"") + kInterval + "\" is " + std::to_string(v) +
                          ", below 0; keeping " + std::to_string(interstitialAds_Interval));
    // isfinite is needed because v >= 0 alone would let infinity through.
    if (const float v = eng::PreferenceStore::GetFloat(kThreshold, taichi_Threshold); std::isfinite(v) && v >= 0.0f)
        taichi_Threshold = v;
    else
        eng::Log::Warning(std::string("RemoteConfig: the cached \"") + kThreshold + "\" is " + std::to_string(v) +
                          ", not a float of at least 0; keeping " + std::to_string(taichi_Threshold));
    levelRateData = eng::PreferenceStore::GetString(kRateData, levelRateData);
    minLevelShowForceAds = eng::PreferenceStore::GetInt(kMinLevel, minLevelShowForceAds);
    ParseData();
}

// Splits at each '|' and reads the pieces in order, so "5|10" gives 5 and 10. One bad piece
// discards the levels read before it: "5|x" gives 3, 8, 15, and so does an empty text, whose
// single piece is empty.
void RemoteConfigControl::ParseData() {
    rateLevels.clear();
    // A view into levelRateData, which must not change while the loop runs.
    const std::string_view text = levelRateData;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        const std::string_view piece =
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        int32_t v = 0;
        if (!ReadInt32(piece, v)) {
            rateLevels = {3, 8, 15};
            return;
        }
        rateLevels.push_back(v);
        if (bar == std::string_view::npos) return;
        start = bar + 1;
    }
}
