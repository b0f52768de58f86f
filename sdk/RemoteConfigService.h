#pragma once
#include "sdk/ConfigValue.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sdk {

// How a finished fetch task ended. As with any finished task, isCompleted is
// also true when it was cancelled or faulted.
struct FetchResult {
    bool isCanceled = false;
    bool isFaulted = false;
    bool isCompleted = true;
};

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

// The service's information block about the latest fetch.
struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    std::chrono::system_clock::time_point throttledEndTime{};
    std::chrono::system_clock::time_point fetchTime{};
};

using ConfigDefault = std::variant<int64_t, double, std::string, bool>;
using ConfigDefaults = std::vector<std::pair<std::string, ConfigDefault>>;

// The remote configuration service as the game uses it. Completions arrive on the main thread.
class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;

    virtual void SetDefaults(const ConfigDefaults& defaults) = 0;
    // Asks for fresh values unless the last successful fetch is younger than cacheExpirySeconds.
    virtual void Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) = 0;
    virtual ConfigInfo Info() const = 0;
    // Makes the last fetched values the ones GetValue reads; false when nothing new was fetched.
    virtual bool Activate() = 0;
    // The activated value, else the default, else an empty static value.
    virtual ConfigValue GetValue(std::string_view key) const = 0;
};

} // namespace sdk
