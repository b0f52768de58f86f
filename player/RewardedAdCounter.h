#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>

// Rewarded advertisements shown for one identifier.
class RecordJson;

class RewardedAdCounter {
public:
    std::string id;
    int count = 0;

    RewardedAdCounter() = default;
    RewardedAdCounter(std::string id, int count) : id(std::move(id)), count(count) {}

    nlohmann::ordered_json ToJson() const;
    // Missing or mistyped keys keep the defaults.
    static RewardedAdCounter FromJson(const nlohmann::ordered_json& j, const RecordJson& reader);
};
