/*
 * Keeps three maps of text values: defaults, fetched and active. Fetch queues a pending entry and
 * a timer, and Finish later settles that entry and, after a successful read, fills fetched.
 * Activate copies fetched into active, and GetValue looks in active before defaults, so newly read
 * values stay invisible until Activate is called. Timers hold a weak token of the object, so one
 * that fires after its destruction does nothing.
 */
#include "sdk/LocalRemoteConfig.h"
#include "engine/core/Log.h"
#include "sdk/Scheduler.h"
#include "sdk/WallClock.h"
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sdk {

LocalRemoteConfig::LocalRemoteConfig(Options o) : options(std::move(o)) {}

LocalRemoteConfig::~LocalRemoteConfig() = default;

// The types are tested in turn, and bool is what remains. Doubles go through the JSON writer,
// which keeps 0.5 as "0.5" where std::to_string would give "0.500000".
std::string LocalRemoteConfig::DefaultText(const ConfigDefault& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return nlohmann::json(*d).dump();
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return std::get<bool>(value) ? "true" : "false";
}

// Merges into the earlier defaults: a repeated key takes its last value, and keys not named here
// stay.
void LocalRemoteConfig::SetDefaults(const ConfigDefaults& values) {
    for (const auto& [key, value] : values) defaults[key] = DefaultText(value);
}

bool LocalRemoteConfig::ReadValuesFile(const std::string& file, ValueMap& values) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        eng::Log::Error("Remote config: cannot read " + file);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return ParseValues(buffer.str(), file, values);
}

bool LocalRemoteConfig::ParseValues(std::string_view text, const std::string& source, ValueMap& values) {
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        eng::Log::Error("Remote config: " + source + " is not valid JSON");
        return false;
    }
    if (!doc.is_object()) {
        eng::Log::Error("Remote config: " + source + " must hold a JSON object of values");
        return false;
    }
    // Cleared only once the text has proved to be an object, so a failed parse leaves the caller's
    // map as it was.
    values.clear();
    for (const auto& [key, value] : doc.items()) {
        // dump would put quotes around a string; a number such as 3 simply becomes "3".
        if (value.is_string()) values[key] = value.get<std::string>();
        else if (value.is_number() || value.is_boolean()) values[key] = value.dump();
        else
            eng::Log::Warning("Remote config: " + source + ": value of \"" + key +
                              "\" is not a string, number or boolean; left out");
    }
    return true;
}

void LocalRemoteConfig::Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) {
    const uint64_t id = nextId++;
    pending.push_back({id, cacheExpirySeconds, false, std::move(done)});
    Schedule(id, options.fetchLatency);
}

void LocalRemoteConfig::Schedule(uint64_t id, double delay) {
    std::weak_ptr<int> token = alive;
    Scheduler::After(delay, [this, token, id] {
        if (!token.expired()) Finish(id);
    });
}

void LocalRemoteConfig::CancelPendingFetches() {
    for (auto& p : pending)
        if (!p.cancelled) {
            p.cancelled = true;
            // The original timer still fires later; Finish then finds no entry with this id and
            // returns, so done runs once.
            Schedule(p.id, 0.0);
        }
}

void LocalRemoteConfig::Finish(uint64_t id) {
    auto it = std::find_if(pending.begin(), pending.end(), [id](const PendingFetch& p) { return p.id == id; });
    if (it == pending.end()) return; // already ended (cancelled earlier)
    PendingFetch fetch = std::move(*it);
    // Removed before done runs, so the callback may start another fetch and Info no longer counts
    // this one as pending.
    pending.erase(it);

    FetchResult result;
    const auto now = WallClock::Now();
    auto fail = [&](FetchFailureReason reason) {
        info.lastFetchStatus = LastFetchStatus::Failure;
        info.lastFetchFailureReason = reason;
        result.isFaulted = true;
    };
    if (fetch.cancelled) {
        info.lastFetchStatus = LastFetchStatus::Failure;
        info.lastFetchFailureReason = FetchFailureReason::Error;
        result.isCanceled = true;
    } else if (options.online && !options.online()) {
        eng::Log::Warning("Remote config: fetch failed, no network");
        fail(FetchFailureReason::Error);
    } else if (options.throttled) {
        info.throttledEndTime = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(options.throttleSeconds));
        fail(FetchFailureReason::Throttled);
    } else if (everSucceeded && fetch.cacheExpiry > 0.0 &&
               std::chrono::duration<double>(now - info.fetchTime).count() < fetch.cacheExpiry) {
        // With an expiry of 3600 and the last read 1800 seconds ago, the file is not read again
        // and fetchedFresh keeps its value; an expiry of 0 never gets here.
        info.lastFetchStatus = LastFetchStatus::Success; // served from the cache
    } else {
        // Read into a local map, so a failure keeps the values fetched earlier.
        ValueMap values;
        if (ReadValuesFile(options.file, values)) {
            fetched = std::move(values);
            fetchedFresh = true;
            everSucceeded = true;
            info.lastFetchStatus = LastFetchStatus::Success;
            info.lastFetchFailureReason = FetchFailureReason::Invalid;
            info.fetchTime = now;
        } else {
            fail(FetchFailureReason::Error);
        }
    }
    if (fetch.done) fetch.done(result);
}

ConfigInfo LocalRemoteConfig::Info() const {
    ConfigInfo copy = info;
    if (!pending.empty()) copy.lastFetchStatus = LastFetchStatus::Pending;
    return copy;
}

bool LocalRemoteConfig::Activate() {
    if (!fetchedFresh) return false;
    // Replaces the whole map, so a key gone from the new file falls back to its default.
    active = fetched;
    fetchedFresh = false;
    return true;
}

ConfigValue LocalRemoteConfig::GetValue(std::string_view key) const {
    // An activated empty string still counts as found and hides the default.
    if (auto it = active.find(key); it != active.end()) return {it->second, ConfigValue::Source::Remote};
    if (auto it = defaults.find(key); it != defaults.end()) return {it->second, ConfigValue::Source::Default};
    return {};
}

} // namespace sdk
