#pragma once
#include <cstdint>
#include <string>

// The remote values the game reads, as they stand before any fetch or cached
// copy: what a fresh install plays with, and what tests start from.
struct RemoteValues {
    int32_t interstitialAds_Interval = 30; // seconds between two interstitials
    int32_t minLevelShowForceAds = 2;      // the first level that may show one
    float taichi_Threshold = 0.01f;
    std::string levelRateData = "3|8|15"; // levels that ask for a rating
};
