#pragma once
#include "sdk/RemoteConfigService.h"
#include "services/RemoteValues.h"
#include "services/SingletonComponent.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The four remotely tuned values, with their built-in defaults. Initialize
// registers the defaults and fetches once; a successful fetch replaces the
// values, parses the rating levels and caches all four in the preference store.
class RemoteConfigControl : public SingletonComponent<RemoteConfigControl> {
public:
    static inline int32_t interstitialAds_Interval = RemoteValues{}.interstitialAds_Interval;
    static inline int32_t minLevelShowForceAds = RemoteValues{}.minLevelShowForceAds;
    static inline float taichi_Threshold = RemoteValues{}.taichi_Threshold;
    static inline std::string levelRateData = RemoteValues{}.levelRateData;
    static inline std::vector<int32_t> rateLevels;

    // Puts every value back to RemoteValues{} and forgets the parsed rating levels.
    static void ResetToDefaults();

    // Invoked after every fetch completion, whatever its outcome.
    std::function<void()> OnFetchDone;
    bool isDataFetched = false;

    void Initialize();
    void FetchDataAsync();
    // Reads the cached values, each falling back to the current one, then parses.
    void LoadCachedData();
    // Rebuilds rateLevels from levelRateData; any unreadable piece gives 3, 8, 15.
    static void ParseData();

private:
    void FetchComplete(const sdk::FetchResult& fetchTask);
    void RefrectProperties();
    void SaveData();
};
