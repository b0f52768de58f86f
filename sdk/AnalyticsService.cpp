/*
 * Converts dependency statuses to text and back through one shared table, so both directions use
 * the same spelling. A new status needs a row here and a larger array size; without a row it is
 * written as "UnavailableOther" and cannot be parsed.
 */
#include "sdk/AnalyticsService.h"
#include <array>
#include <utility>

namespace sdk {

namespace {

constexpr std::array<std::pair<DependencyStatus, std::string_view>, 8> kNames{{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};

} // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    for (const auto& [s, name] : kNames)
        if (s == status) return name;
    return "UnavailableOther";
}

bool ParseDependencyStatus(std::string_view text, DependencyStatus& status) {
    // The match is exact, case included: "available" returns false.
    for (const auto& [s, name] : kNames)
        if (name == text) {
            status = s;
            return true;
        }
    return false;
}

} // namespace sdk
