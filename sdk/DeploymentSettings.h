#pragma once
#include "sdk/AnalyticsService.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// Where the device's internet reachability comes from.
enum class ReachabilitySource { Platform, NotReachable, CarrierDataNetwork, LocalAreaNetwork };

// The deployment's settings: the ad mediation SDK key and ad unit identifiers,
// and how the local stand-ins behave. Read from one JSON file (by default
// content/config/deployment.json beside the game). Every fault is logged with
// the file and field named, and the field keeps its default; the SDK key never
// appears in a log in the clear.
class DeploymentSettings {
public:
    struct AdTestMode {
        uint64_t seed = 1;
        double initDelay = 0.2;             // real seconds until the SDK reports it initialised
        double fillRate = 1.0;              // chance that a load finds an advertisement
        double loadLatency = 0.5;           // real seconds a load takes
        double displayFailureRate = 0.0;    // chance that a show fails to display
        double interstitialRevenue = 0.004; // US dollars per impression
        double rewardedRevenue = 0.01;
        double bannerRevenue = 0.0005;
        std::string networkName = "LocalTestNetwork";
        double autoCloseSeconds = 3.0;      // a shown ad closes by itself after this when no panel hook is set
        double bannerRefreshSeconds = 30.0; // 0 keeps one banner advertisement
    };
    struct Analytics {
        DependencyStatus dependencyStatus = DependencyStatus::Available;
        double dependencyDelay = 0.1;
        // Where analytics and attribution records are POSTed; empty: the local JSON-lines files.
        std::string collectorUrl;
    };
    // How queued records reach a collector (analytics and attribution alike).
    struct Delivery {
        int batchRecords = 500;       // at most this many records per POST
        double flushSeconds = 5.0;    // a new record waits this long for others to share its POST
        double timeoutSeconds = 10.0; // per POST
        int queueMaxRecords = 10000;  // beyond either bound the oldest records are dropped
        double queueMaxBytes = 5.0 * 1024 * 1024;
    };
    struct RemoteConfig {
        std::string file; // full path, resolved against the settings file's folder
        double fetchLatency = 0.3;
        bool throttled = false;
        double throttleSeconds = 3600.0;
        std::string url;              // empty: the values come from file
        double timeoutSeconds = 10.0; // per request to url
    };

    // Beside the game (relative to its working folder), unless --deployment names another file.
    static constexpr const char* kDefaultPath = "content/config/deployment.json";
    static constexpr const char* kDefaultRemoteConfigFile = "remote_config.json";

    std::string source; // the file these settings came from
    std::string sdkKey;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string bannerAdUnitId;
    AdTestMode adTestMode;
    Analytics analytics;
    Delivery delivery;
    RemoteConfig remoteConfig;
    ReachabilitySource reachability = ReachabilitySource::Platform;

    // One line per fault found while reading, as logged.
    std::vector<std::string> errors;
    // True when the key and the three ad unit identifiers all have their forms.
    bool IdentifiersValid() const;

    static DeploymentSettings Load(const std::string& path);
    // sourceName names the text in messages; relative file names resolve against folder.
    static DeploymentSettings Parse(std::string_view text, const std::string& sourceName, const std::string& folder);

    // 86 characters drawn from letters, digits, hyphen and underscore.
    static bool IsSdkKeyForm(std::string_view key);
    // 16 lowercase hexadecimal characters.
    static bool IsAdUnitIdForm(std::string_view id);
    // "****" and the last four characters (for keys longer than 8), else "****".
    static std::string Mask(std::string_view secret);

    // "--deployment <path>" or "--deployment=<path>" from the command line, else fallback.
    static std::string PathFromArguments(int argc, const char* const* argv, std::string fallback);
};

} // namespace sdk
