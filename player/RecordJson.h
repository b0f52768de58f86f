#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

// Reads one field of a stored record: the field keeps its current value
// (the default) when the key is missing or holds another JSON type.
class RecordJson {
public:
    static void Read(const nlohmann::ordered_json& object, std::string_view key, int& field);
    static void Read(const nlohmann::ordered_json& object, std::string_view key, bool& field);
    static void Read(const nlohmann::ordered_json& object, std::string_view key, std::string& field);
    // Compact text; bytes that are not UTF-8 become replacement characters.
    static std::string Dump(const nlohmann::ordered_json& value);
};
