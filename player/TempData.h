#pragma once
#include <nlohmann/json_fwd.hpp>

// Reserved part of the player record; stored as an empty object.
class RecordJson;

class TempData {
public:
    nlohmann::ordered_json ToJson() const;
    static TempData FromJson(const nlohmann::ordered_json& j, const RecordJson& reader);
};
