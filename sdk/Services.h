#pragma once
#include "engine/app/NetworkReachability.h"
#include "engine/store/QueueBackend.h"
#include "sdk/AdMediation.h"
#include "sdk/AnalyticsService.h"
#include "sdk/AttributionService.h"
#include "sdk/DeploymentSettings.h"
#include "sdk/RemoteConfigService.h"
#include <functional>
#include <memory>
#include <string>

namespace sdk {

// The one place game code reaches the outside services. Until a start call the
// null services answer; StartLocal installs the offline stand-ins. Main thread only.
class Services {
public:
    static AnalyticsService& Analytics();
    static RemoteConfigService& RemoteConfig();
    static AdMediation& Ads();
    static AttributionService& Attribution();
    static const DeploymentSettings& Deployment();

    // Where the HTTP remote configuration keeps its last answer, in the records folder.
    static constexpr const char* kRemoteConfigCacheFile = "remote_config_cache.json";
    // Where records wait for the collector, in the records folder.
    static constexpr const char* kDeliveryQueueFile = "delivery.queue";

    // The platform's answer unless the settings (or a test) override it.
    static eng::NetworkReachability InternetReachability();
    static bool IsOnline() { return InternetReachability() != eng::NetworkReachability::NotReachable; }
    static void SetReachabilitySource(ReachabilitySource source);

    // Where records wait for the collector instead of the queue file, and whether
    // this instance may deliver them now (the page: browser storage, one tab).
    struct DeliveryQueue {
        std::function<std::unique_ptr<eng::QueueBackend>()> backend;
        std::function<bool()> mayDeliver;
    };

    // Installs the local stand-ins; their record files go to userDataFolder.
    static void StartLocal(const DeploymentSettings& settings, const std::string& userDataFolder,
                           DeliveryQueue deliveryQueue = {});
    static void StartLocal(const std::string& deploymentPath, const std::string& userDataFolder);
    // Before the program ends: records still queued for a collector get up to
    // maxSeconds to go; the rest wait for the next start.
    static void FlushDeliveries(double maxSeconds);
    // Null services and default settings again.
    static void Reset();

    // Replace one service (a platform's real one, a test's own).
    static void Install(std::unique_ptr<AnalyticsService> service);
    static void Install(std::unique_ptr<RemoteConfigService> service);
    static void Install(std::unique_ptr<AdMediation> service);
    static void Install(std::unique_ptr<AttributionService> service);
};

} // namespace sdk
