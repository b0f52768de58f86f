#pragma once
#include "sdk/AnalyticsService.h"
#include "sdk/CollectorDelivery.h"
#include "sdk/JsonLineWriter.h"
#include <memory>
#include <string>

namespace sdk {

// The analytics stand-in: every event, user property and user identifier goes
// as one JSON line (time, kind, name, parameters) to analytics.jsonl in the
// given folder, or, with a delivery, to a collector (time, user_id, kind, name,
// and the parameters as one JSON text, so that every value is a plain column).
class LocalAnalytics final : public AnalyticsService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    struct Options {
        std::string folder;
        DependencyStatus dependencyStatus = DependencyStatus::Available;
        double dependencyDelay = 0.1; // real seconds before the check answers
    };

    // Without a delivery the records go to the local file.
    explicit LocalAnalytics(Options options, std::shared_ptr<CollectorDelivery> delivery = nullptr);

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void SetUserId(std::string_view id) override;
    void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) override;
    void LogEvent(std::string_view name) override;
    void SetUserProperty(std::string_view name, std::optional<std::string_view> value) override;

    const std::string& FilePath() const { return writer.Path(); }

    // Names the service would refuse: 1 to 40 letters, digits or underscores, starting with a letter.
    static bool IsValidName(std::string_view name);

private:
    void Write(std::string_view kind, std::string_view name, nlohmann::ordered_json parameters);

    Options options;
    JsonLineWriter writer;
    std::shared_ptr<CollectorDelivery> delivery;
    std::string userId;
};

} // namespace sdk
