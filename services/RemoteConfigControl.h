#pragma once
#include "sdk/RemoteConfigService.h"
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
    static inline int32_t interstitialAds_Interval = 30;
    static inline int32_t minLevelShowForceAds = 2;
    static inline float taichi_Threshold = 0.01f;
    static inline std::string levelRateData = "3|8|15";
    static inline std::vector<int32_t> rateLevels;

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
