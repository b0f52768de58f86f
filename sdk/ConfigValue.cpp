/*
 * Reads a configuration text as a number or a flag. A number counts only if the whole text, apart
 * from blanks around it, belongs to it. ReadLong and ReadDouble report a failed reading as empty,
 * and LongValue and DoubleValue build on them.
 */
#include "sdk/ConfigValue.h"
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace sdk {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ParseDouble(std::string_view s, double& out) {
    s = Trim(s);
    if (s.empty()) return false;
    const std::string copy(s);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12abc" leaves end short and fails.
    // "inf" and "1e999" fail the other two tests.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace

std::optional<int64_t> ConfigValue::ReadLong() const {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && ptr == s.data() + s.size() && !s.empty()) return v;
    // "45.0" and "4.5e1" are whole numbers written as decimals.
    double d = 0.0;
    // The bounds lie just inside the int64_t range of about 9.223e18, so the cast cannot overflow.
    // "4.5" fails the trunc test.
    if (ParseDouble(text, d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    return std::nullopt;
}

std::optional<double> ConfigValue::ReadDouble() const {
    double d = 0.0;
    if (ParseDouble(text, d)) return d;
    return std::nullopt;
}

int64_t ConfigValue::LongValue() const { return ReadLong().value_or(0); }

double ConfigValue::DoubleValue() const { return ReadDouble().value_or(0.0); }

bool ConfigValue::BooleanValue() const {
    const std::string_view s = Trim(text);
    return s == "true" || s == "1";
}

} // namespace sdk
