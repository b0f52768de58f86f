#pragma once
#include "sdk/AnalyticsParameter.h"
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sdk {

// The answer of the analytics service's dependency check.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

std::string_view DependencyStatusName(DependencyStatus status);
// False (status unchanged) for a text that names no status.
bool ParseDependencyStatus(std::string_view text, DependencyStatus& status);

// The analytics service as the game uses it. Completions arrive on the main thread.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // Asks the service to check and fix what it depends on; done gets the answer later.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    virtual void SetUserId(std::string_view id) = 0;
    virtual void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) = 0;
    virtual void LogEvent(std::string_view name) = 0;
    // An empty value clears the property.
    virtual void SetUserProperty(std::string_view name, std::optional<std::string_view> value) = 0;
};

} // namespace sdk
