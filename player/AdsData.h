/*
 * Holds the advertisement part of the player record as public fields, with counts looked up by
 * identifier and a conversion to and from JSON.
 */
#pragma once
#include "player/RewardedAdCounter.h"
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

// Advertisement counters of the player record. Identifiers compare by exact,
// case-sensitive equality.
class RecordJson;

class AdsData {
public:
    bool removedAds = false;
    int interstitialImpression = 0;
    int rewardedImpression = 0;
    // Nothing here prevents duplicate ids; the lookups act on the first match.
    std::vector<RewardedAdCounter> rewardedAdCounters;

    int GetRewardedAdsCount(std::string_view id) const;
    void AddRewardedAdsCount(std::string_view id, int count);
    void RemoveRewardedAdsCount(std::string_view id);

    nlohmann::ordered_json ToJson() const;
    static AdsData FromJson(const nlohmann::ordered_json& j, const RecordJson& reader);
};
