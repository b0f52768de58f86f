/*
 * Writes an empty object and returns a default TempData whatever the input.
 */
#include "player/TempData.h"
#include <nlohmann/json.hpp>

nlohmann::ordered_json TempData::ToJson() const { return nlohmann::ordered_json::object(); }

TempData TempData::FromJson(const nlohmann::ordered_json& /*j*/, const RecordJson& /*reader*/) { return {}; }
