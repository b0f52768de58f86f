#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace sdk {

// One named parameter of an analytics event: text or number.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double, int64_t> value;

    static AnalyticsParameter Text(std::string name, std::string value) { return {std::move(name), std::move(value)}; }
    static AnalyticsParameter Number(std::string name, double value) { return {std::move(name), value}; }
    static AnalyticsParameter Integer(std::string name, int64_t value) { return {std::move(name), value}; }
};

} // namespace sdk
