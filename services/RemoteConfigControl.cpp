#include "services/RemoteConfigControl.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "sdk/Services.h"
#include "sdk/WallClock.h"
#include <cmath>
#include <limits>
#include <string_view>

namespace {

constexpr const char* kInterval = "interstitialAds_Interval";
constexpr const char* kThreshold = "taichi_Threshold";
constexpr const char* kRateData = "levelRateData";
constexpr const char* kMinLevel = "minLevelShowForceAds";

int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Out-of-range doubles become infinities instead of undefined behaviour.
float NarrowToFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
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
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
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
    eng::Ref<RemoteConfigControl> self(this);
    sdk::Services::RemoteConfig().Fetch(0.0, [self](const sdk::FetchResult& result) {
        if (RemoteConfigControl* c = self.Get()) c->FetchComplete(result);
    });
}

void RemoteConfigControl::FetchComplete(const sdk::FetchResult& fetchTask) {
    if (fetchTask.isCanceled) eng::Log::Info("Fetch canceled.");
    else if (fetchTask.isFaulted) eng::Log::Warning("Fetch encountered an error.");
    else if (fetchTask.isCompleted) eng::Log::Info("Fetch completed successfully!");

    sdk::RemoteConfigService& service = sdk::Services::RemoteConfig();
    const sdk::ConfigInfo info = service.Info();
    switch (info.lastFetchStatus) {
    case sdk::LastFetchStatus::Success:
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
    if (auto done = OnFetchDone) done();
}

void RemoteConfigControl::RefrectProperties() {
    const sdk::RemoteConfigService& service = sdk::Services::RemoteConfig();
    interstitialAds_Interval = Low32(service.GetValue(kInterval).LongValue());
    taichi_Threshold = NarrowToFloat(service.GetValue(kThreshold).DoubleValue());
    levelRateData = service.GetValue(kRateData).StringValue();
    minLevelShowForceAds = Low32(service.GetValue(kMinLevel).LongValue());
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
    interstitialAds_Interval = eng::PreferenceStore::GetInt(kInterval, interstitialAds_Interval);
    taichi_Threshold = eng::PreferenceStore::GetFloat(kThreshold, taichi_Threshold);
    levelRateData = eng::PreferenceStore::GetString(kRateData, levelRateData);
    minLevelShowForceAds = eng::PreferenceStore::GetInt(kMinLevel, minLevelShowForceAds);
    ParseData();
}

void RemoteConfigControl::ParseData() {
    rateLevels.clear();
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
