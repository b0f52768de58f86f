#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

// Reads the fields of a stored record one at a time. A missing key keeps the
// field's current value (the default); a key whose value cannot be read keeps
// it too and adds one line to the problems, naming the field and the value.
class RecordJson {
public:
    // path names the record's place in a larger one ("adsData.").
    explicit RecordJson(std::vector<std::string>& problems, std::string path = {})
        : problems(problems), path(std::move(path)) {}

    // The reader for the nested record under key.
    RecordJson Nested(std::string_view key) const { return RecordJson(problems, path + std::string(key) + "."); }

    // A JSON integer, a float with a whole value or a decimal text, in the int range.
    void Read(const nlohmann::ordered_json& object, std::string_view key, int& field);
    // true/false, or 0/1.
    void Read(const nlohmann::ordered_json& object, std::string_view key, bool& field);
    void Read(const nlohmann::ordered_json& object, std::string_view key, std::string& field);
    // Records that value under key could not be used and what is used instead.
    void Problem(std::string_view key, const nlohmann::ordered_json& value, std::string_view instead);

    const std::vector<std::string>& Problems() const { return problems; }

    // Compact text; bytes that are not UTF-8 become replacement characters.
    static std::string Dump(const nlohmann::ordered_json& value);
    // The same reading rule as Read, for one value.
    static bool ToInt(const nlohmann::ordered_json& value, int& out);

private:
    std::vector<std::string>& problems;
    std::string path;
};
