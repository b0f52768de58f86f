#include "player/RecordJson.h"
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {
const nlohmann::ordered_json* Field(const nlohmann::ordered_json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}
} // namespace

void RecordJson::Read(const nlohmann::ordered_json& object, std::string_view key, int& field) {
    const auto* j = Field(object, key);
    if (!j) return;
    if (j->is_number_unsigned()) {
        const auto v = j->get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int>::max())) field = static_cast<int>(v);
    } else if (j->is_number_integer()) {
        const auto v = j->get<int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) field = static_cast<int>(v);
    }
}

void RecordJson::Read(const nlohmann::ordered_json& object, std::string_view key, bool& field) {
    const auto* j = Field(object, key);
    if (j && j->is_boolean()) field = j->get<bool>();
}

void RecordJson::Read(const nlohmann::ordered_json& object, std::string_view key, std::string& field) {
    const auto* j = Field(object, key);
    if (j && j->is_string()) field = j->get<std::string>();
}

std::string RecordJson::Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
