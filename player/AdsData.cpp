/*
 * Keeps reward counts per identifier in a plain vector searched from the front, and turns the
 * whole record into JSON and back. ToJson and FromJson share the same four keys, so a key renamed
 * in one has to be renamed in the other. Negative impression counts and malformed counter entries
 * are reported through the reader and replaced or dropped, while the rest of the record is still
 * read.
 */
#include "player/AdsData.h"
#include "player/RecordJson.h"
#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

int AdsData::GetRewardedAdsCount(std::string_view id) const {
    for (const auto& c : rewardedAdCounters)
        if (c.id == id) return c.count;
    return 0;
}

// An unknown id gets a new entry holding count as given, so even a count of 0 creates one.
void AdsData::AddRewardedAdsCount(std::string_view id, int count) {
    for (auto& c : rewardedAdCounters)
        if (c.id == id) {
            // Clamped: a counter must not wrap into negative counts.
            const int64_t sum = static_cast<int64_t>(c.count) + count;
            // The sum is formed in 64 bits: 2147483647 plus 1 gives 2147483648 there and is stored
            // as 2147483647.
            c.count = static_cast<int>(
                std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            return;
        }
    rewardedAdCounters.emplace_back(std::string(id), count);
}

// Erases the first match and returns at once, because erase invalidates the iterator; an unknown
// id changes nothing.
void AdsData::RemoveRewardedAdsCount(std::string_view id) {
    for (auto it = rewardedAdCounters.begin(); it != rewardedAdCounters.end(); ++it)
        if (it->id == id) {
            rewardedAdCounters.erase(it);
            return;
        }
}

nlohmann::ordered_json AdsData::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["removedAds"] = removedAds;
    j["interstitialImpression"] = interstitialImpression;
    j["rewardedImpression"] = rewardedImpression;
    nlohmann::ordered_json counters = nlohmann::ordered_json::array();
    for (const auto& c : rewardedAdCounters) counters.push_back(c.ToJson());
    j["rewardedAdCounters"] = std::move(counters);
    return j;
}

AdsData AdsData::FromJson(const nlohmann::ordered_json& j, const RecordJson& reader) {
    AdsData a;
    RecordJson r = reader;
    r.Read(j, "removedAds", a.removedAds);
    r.Read(j, "interstitialImpression", a.interstitialImpression);
    r.Read(j, "rewardedImpression", a.rewardedImpression);
    // A count below zero would report impossible impression numbers.
    for (auto [key, field] : {std::pair{"interstitialImpression", &a.interstitialImpression},
                              std::pair{"rewardedImpression", &a.rewardedImpression}})
        if (*field < 0) {
            r.Problem(key, *field, "0");
            *field = 0;
        }
    auto it = j.find("rewardedAdCounters");
    // A record without the list is accepted without a report and leaves the counters empty.
    if (it == j.end()) return a;
    if (!it->is_array()) {
        r.Problem("rewardedAdCounters", *it, "[]");
        return a;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const auto& element = (*it)[i];
        const std::string name = "rewardedAdCounters[" + std::to_string(i) + "]";
        // The reported index is the one in the JSON array: in [{...}, 5, {...}] the problem names
        // element 1, and the third element then lands at index 1 of the vector.
        if (element.is_object()) a.rewardedAdCounters.push_back(RewardedAdCounter::FromJson(element, r.Nested(name)));
        else r.Problem(name, element, "no counter");
    }
    return a;
}
