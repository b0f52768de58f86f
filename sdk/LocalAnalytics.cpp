/*
 * Turns analytics calls into JSON records that all pass through Write, which stamps the time and
 * picks the collector or the local file. Names that break the naming rule cause a warning but are
 * still recorded. The last user identifier is remembered, because collector records carry it while
 * file records do not.
 */
#include "sdk/LocalAnalytics.h"
#include "engine/core/Log.h"
#include "sdk/Scheduler.h"
#include "sdk/WallClock.h"
#include <filesystem>

namespace sdk {

namespace {

std::string FileIn(const std::string& folder) {
    return (std::filesystem::path(folder) / LocalAnalytics::kFileName).string();
}

} // namespace

LocalAnalytics::LocalAnalytics(Options o, std::shared_ptr<CollectorDelivery> d)
    : options(std::move(o)), writer(FileIn(options.folder)), delivery(std::move(d)) {}

bool LocalAnalytics::IsValidName(std::string_view name) {
    // Accepts "level_1" but not "1_level", an empty name or one of 41 characters.
    if (name.empty() || name.size() > 40) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

void LocalAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    if (!done) return;
    // Copied so that the callback does not need this object to be alive when the delay ends.
    const DependencyStatus status = options.dependencyStatus;
    Scheduler::After(options.dependencyDelay, [status, done = std::move(done)] { done(status); });
}

void LocalAnalytics::SetUserId(std::string_view id) {
    userId = id;
    Write("user_id", id, nlohmann::ordered_json::object());
}

void LocalAnalytics::LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : parameters) {
        if (!IsValidName(p.name)) eng::Log::Warning("Analytics: parameter name \"" + p.name + "\" would be refused");
        // Stores each value under its own JSON type; of two parameters with the same name the
        // later one wins.
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    }
    Write("event", name, std::move(params));
}

void LocalAnalytics::LogEvent(std::string_view name) { Write("event", name, nlohmann::ordered_json::object()); }

void LocalAnalytics::SetUserProperty(std::string_view name, std::optional<std::string_view> value) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    if (value) params["value"] = std::string(*value);
    else params["value"] = nullptr;
    Write("user_property", name, std::move(params));
}

void LocalAnalytics::Write(std::string_view kind, std::string_view name, nlohmann::ordered_json parameters) {
    // For user_id the name slot holds the identifier itself, so the naming rule does not apply.
    if (kind != "user_id" && !IsValidName(name))
        eng::Log::Warning("Analytics: name \"" + std::string(name) + "\" would be refused");
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["time"] = WallClock::IsoText(WallClock::Now());
    if (delivery) {
        record["user_id"] = userId;
        record["kind"] = std::string(kind);
        record["name"] = std::string(name);
        record["parameters"] = parameters.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        delivery->Push(record);
        return;
    }
    record["kind"] = std::string(kind);
    record["name"] = std::string(name);
    record["parameters"] = std::move(parameters);
    writer.Append(record);
}

} // namespace sdk
