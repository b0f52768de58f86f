#pragma once
#include "sdk/HttpClient.h"
#include "sdk/RemoteConfigService.h"
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// Remote configuration from a web server: a fetch GETs a JSON object of values
// (key to string, number or boolean) from one URL. The last answer and its
// ETag are kept in a cache file, so the next start asks with If-None-Match and
// a 304 serves the kept copy. Outcomes: 200 with a JSON object and 304 are a
// success; no network, a transport failure or timeout, any other HTTP status
// and malformed JSON are a failure with reason Error; 429 is a failure with
// reason Throttled until its Retry-After has passed, and fetches before then
// are refused without a request.
class HttpRemoteConfig final : public RemoteConfigService {
public:
    struct Options {
        std::string url;
        double timeoutSeconds = 10.0;
        double throttleSeconds = 3600.0; // for a 429 that names no Retry-After
        std::string cacheFile;           // empty: nothing is kept between runs
        std::function<bool()> online;    // unset means always online
    };

    HttpRemoteConfig(Options options, std::shared_ptr<HttpClient> client);
    ~HttpRemoteConfig() override;

    void SetDefaults(const ConfigDefaults& defaults) override;
    void Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) override;
    ConfigInfo Info() const override;
    bool Activate() override;
    ConfigValue GetValue(std::string_view key) const override;

    size_t PendingFetchCount() const { return pending.size(); }
    const Options& GetOptions() const { return options; }

    // Seconds to wait from a Retry-After value (delta seconds or an HTTP date), capped at
    // a week; nullopt when it reads as neither.
    static std::optional<double> RetryAfterSeconds(std::string_view value, std::chrono::system_clock::time_point now);

private:
    using ValueMap = std::map<std::string, std::string, std::less<>>;
    struct PendingFetch {
        uint64_t id = 0;
        std::function<void(const FetchResult&)> done;
    };

    void Answer(uint64_t id, const HttpResponse& response);
    // Ends a fetch on a later frame without a request.
    void EndLater(uint64_t id, std::optional<FetchFailureReason> failure);
    void End(uint64_t id, std::optional<FetchFailureReason> failure);
    bool TakeValues(std::string_view body);
    void LoadCache();
    void SaveCache() const;

    Options options;
    std::shared_ptr<HttpClient> client;
    ValueMap defaults, fetched, active;
    bool fetchedFresh = false;
    bool everSucceeded = false;
    std::string etag, cachedBody;
    ConfigInfo info;
    std::vector<PendingFetch> pending;
    uint64_t nextId = 1;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace sdk
