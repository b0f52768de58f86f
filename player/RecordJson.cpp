/*
 * Reads integers, flags and texts from a JSON record that may hold wrong types, without giving up
 * on the rest of it. Each Read looks the key up through Field, converts the value, and assigns
 * only on success; otherwise Problem adds a line to the list the caller supplied. Readers made by
 * Nested share that list and differ only in the path put before the key.
 */
#include "player/RecordJson.h"
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

// Gives nullptr for a missing key and also when the value is not an object, so Read treats both as
// absent and reports nothing. The pointer refers into the object passed in.
const nlohmann::ordered_json* Field(const nlohmann::ordered_json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

bool WholeInRange(double d, int& out) {
    // The range is tested before the cast because converting a double outside the int range is
    // undefined. 7.0 passes, 7.5 does not.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

bool IntFromText(const std::string& text, int& out) {
    int64_t v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text[0] == '+') ++begin;
    if (auto [p, ec] = std::from_chars(begin, end, v); ec == std::errc() && p == end && begin != end) {
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    // "7.0" and "7e0" are whole numbers too; strtod needs a terminated text, which std::string is.
    if (text.empty() || text.find_first_of(" \t\n\r") != std::string::npos) return false;
    char* stop = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &stop);
    // Everything must be consumed: 7x stops at the x and is refused.
    if (stop != text.c_str() + text.size() || errno == ERANGE) return false;
    return WholeInRange(d, out);
}

} // namespace

bool RecordJson::ToInt(const nlohmann::ordered_json& j, int& out) {
    // Comes first because is_number_integer is true for unsigned values too, and one above the
    // int64_t maximum would turn negative there: 18446744073709551615 would read as -1.
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) return WholeInRange(j.get<double>(), out);
    if (j.is_string()) return IntFromText(j.get_ref<const std::string&>(), out);
    return false;
}

void RecordJson::Read(const nlohmann::ordered_json& object, std::string_view key, int& field) {
    const auto* j = Field(object, key);
    if (!j) return;
    if (int v = 0; ToInt(*j, v)) field = v;
    else Problem(key, *j, std::to_string(field));
}

void RecordJson::Read(const nlohmann::ordered_json& object, std::string_view key, bool& field) {
    const auto* j = Field(object, key);
    if (!j) return;
    if (j->is_boolean()) {
        field = j->get<bool>();
        return;
    }
    // The is_number test keeps out texts such as "1", which ToInt alone would accept.
    if (int v = -1; j->is_number() && ToInt(*j, v) && (v == 0 || v == 1)) {
        field = v == 1;
        return;
    }
    Problem(key, *j, field ? "true" : "false");
}

void RecordJson::Read(const nlohmann::ordered_json& object, std::string_view key, std::string& field) {
    const auto* j = Field(object, key);
    if (!j) return;
    if (j->is_string()) field = j->get<std::string>();
    else Problem(key, *j, nlohmann::ordered_json(field).dump());
}

void RecordJson::Problem(std::string_view key, const nlohmann::ordered_json& value, std::string_view instead) {
    // A huge value is named by its start; the whole text is kept aside anyway.
    constexpr size_t kShown = 80;
    std::string shown = Dump(value);
    // The right side is built before the assignment, so the size is that of the full text: 200
    // bytes show as the first 80 and "... (200 bytes)".
    if (shown.size() > kShown) shown = shown.substr(0, kShown) + "... (" + std::to_string(shown.size()) + " bytes)";
    problems.push_back("field \"" + path + std::string(key) + "\" holds " + shown + "; using " + std::string(instead));
}

std::string RecordJson::Dump(const nlohmann::ordered_json& value) {
    // With the default strict handler, dump throws on invalid UTF-8, and reporting a bad value
    // would itself fail.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
