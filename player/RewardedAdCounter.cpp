/*
 * Converts a counter to and from its JSON record.
 */
#include "player/RewardedAdCounter.h"
#include "player/RecordJson.h"
#include <nlohmann/json.hpp>

nlohmann::ordered_json RewardedAdCounter::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["count"] = count;
    return j;
}

RewardedAdCounter RewardedAdCounter::FromJson(const nlohmann::ordered_json& j, const RecordJson& reader) {
    RewardedAdCounter c;
    // Read is not const, hence the copy; it still adds to the caller's problem list, which it
    // holds by reference.
    RecordJson r = reader;
    r.Read(j, "id", c.id);
    r.Read(j, "count", c.count);
    return c;
}
