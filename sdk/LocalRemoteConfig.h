#pragma once
#include "sdk/RemoteConfigService.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// Offline remote configuration: a fetch serves the values of a JSON file (an
// object of key to string, number or boolean) after a short latency. A missing
// or malformed file, or no network, is a failure with reason Error; with
// throttling switched on every fetch is refused with reason Throttled.
class LocalRemoteConfig final : public RemoteConfigService {
public:
    struct Options {
        std::string file;
        double fetchLatency = 0.3; // real seconds
        bool throttled = false;
        double throttleSeconds = 3600.0; // how long a refused fetch is throttled for
        std::function<bool()> online;    // unset means always online
    };

    explicit LocalRemoteConfig(Options options);
    ~LocalRemoteConfig() override;

    void SetDefaults(const ConfigDefaults& defaults) override;
    void Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) override;
    ConfigInfo Info() const override;
    bool Activate() override;
    ConfigValue GetValue(std::string_view key) const override;

    // Ends every fetch still in flight as cancelled (delivered on the next frame).
    void CancelPendingFetches();
    size_t PendingFetchCount() const { return pending.size(); }
    const Options& GetOptions() const { return options; }

    // Reads a values file; false (with a log line naming the file) when it is missing or malformed.
    static bool ReadValuesFile(const std::string& file, std::map<std::string, std::string, std::less<>>& values);
    // A default as the text the service keeps.
    static std::string DefaultText(const ConfigDefault& value);
    // ReadValuesFile for a text; source names it in the log lines.
    static bool ParseValues(std::string_view text, const std::string& source,
                            std::map<std::string, std::string, std::less<>>& values);

private:
    struct PendingFetch {
        uint64_t id = 0;
        double cacheExpiry = 0.0;
        bool cancelled = false;
        std::function<void(const FetchResult&)> done;
    };

    void Schedule(uint64_t id, double delay);
    void Finish(uint64_t id);

    using ValueMap = std::map<std::string, std::string, std::less<>>;

    Options options;
    ValueMap defaults, fetched, active;
    bool fetchedFresh = false;
    bool everSucceeded = false;
    ConfigInfo info;
    std::vector<PendingFetch> pending;
    uint64_t nextId = 1;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace sdk
