#pragma once
#include "sdk/AnalyticsService.h"

namespace sdk {

// No analytics service at all: the dependency check answers UnavailableMissing
// on the next frame and everything sent is dropped.
class NullAnalytics final : public AnalyticsService {
public:
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void SetUserId(std::string_view) override {}
    void LogEvent(std::string_view, std::span<const AnalyticsParameter>) override {}
    void LogEvent(std::string_view) override {}
    void SetUserProperty(std::string_view, std::optional<std::string_view>) override {}
};

} // namespace sdk
