/*
 * Holds the current services in one hub, built at first use, and hands out references to them. The
 * hub starts with the Null services; StartLocal replaces them from the deployment settings,
 * Install swaps in a single one and Reset goes back to the start. A reference from an accessor is
 * good only until its service is replaced, so fetch it anew after these calls. Analytics and
 * attribution share one CollectorDelivery, which in turn shares one HttpClient with the HTTP
 * remote configuration.
 */
#include "sdk/Services.h"
#include "engine/app/Application.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "sdk/CollectorDelivery.h"
#include "sdk/HttpClient.h"
#include "sdk/HttpRemoteConfig.h"
#include "sdk/LocalAdMediation.h"
#include "sdk/LocalAnalytics.h"
#include "sdk/LocalAttribution.h"
#include "sdk/LocalRemoteConfig.h"
#include "sdk/NullAdMediation.h"
#include "sdk/NullAnalytics.h"
#include "sdk/NullAttribution.h"
#include "sdk/NullRemoteConfig.h"
#include <filesystem>

namespace sdk {

namespace {

// The four service pointers are never null: they start as Null objects, StartLocal assigns new
// ones and Install ignores null. The accessors dereference them unchecked on that ground.
struct Hub {
    // First, so it goes last: the services below hold on to it.
    std::shared_ptr<HttpClient> http;
    // Null when there is no usable collector address; kept here so that FlushDeliveries can reach
    // it.
    std::shared_ptr<CollectorDelivery> delivery;
    std::unique_ptr<AnalyticsService> analytics = std::make_unique<NullAnalytics>();
    std::unique_ptr<RemoteConfigService> remoteConfig = std::make_unique<NullRemoteConfig>();
    std::unique_ptr<AdMediation> ads = std::make_unique<NullAdMediation>();
    std::unique_ptr<AttributionService> attribution = std::make_unique<NullAttribution>();
    DeploymentSettings deployment;
    ReachabilitySource reachability = ReachabilitySource::Platform;
};

Hub& TheHub() {
    // The main-thread queue is made first so that it outlives the hub: an HTTP
    // worker may post to it until the hub's client has stopped.
    static const size_t queueFirst = eng::MainThreadQueue::PendingCount();
    (void)queueFirst;
    static Hub hub;
    return hub;
}

std::shared_ptr<HttpClient> Http(Hub& hub) {
    // Created at first need, so a purely local setup makes no client.
    if (!hub.http) hub.http = HttpClient::CreatePlatform();
    return hub.http;
}

// Only the page has an address that a relative URL could be resolved against.
bool CanUse(const std::string& url, const char* field) {
#if defined(__EMSCRIPTEN__)
    (void)field;
    return !url.empty();
#else
    // An empty address returns false without a log line, an absolute one returns true, and
    // something like "/values" goes on to the error below.
    if (url.empty() || HttpClient::IsAbsoluteHttpUrl(url)) return !url.empty();
    eng::Log::Error(std::string("Services: ") + field + " \"" + HttpClient::LoggedUrl(url) +
                    "\" is relative, which only the web page can resolve; the local file is used");
    return false;
#endif
}

} // namespace

AnalyticsService& Services::Analytics() { return *TheHub().analytics; }
RemoteConfigService& Services::RemoteConfig() { return *TheHub().remoteConfig; }
AdMediation& Services::Ads() { return *TheHub().ads; }
AttributionService& Services::Attribution() { return *TheHub().attribution; }
const DeploymentSettings& Services::Deployment() { return TheHub().deployment; }

eng::NetworkReachability Services::InternetReachability() {
    switch (TheHub().reachability) {
    case ReachabilitySource::Platform: return eng::Application::InternetReachability();
    case ReachabilitySource::NotReachable: return eng::NetworkReachability::NotReachable;
    case ReachabilitySource::CarrierDataNetwork: return eng::NetworkReachability::ReachableViaCarrierDataNetwork;
    case ReachabilitySource::LocalAreaNetwork: return eng::NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    // A value that no case names falls back to the platform's answer.
    return eng::Application::InternetReachability();
}

void Services::SetReachabilitySource(ReachabilitySource source) { TheHub().reachability = source; }

// The delivery is made first because analytics and attribution both take it. The caller's queue is
// used only with a usable collector address; otherwise it is discarded with the parameter.
void Services::StartLocal(const DeploymentSettings& settings, const std::string& userDataFolder,
                          DeliveryQueue deliveryQueue) {
    Hub& hub = TheHub();
    hub.deployment = settings;
    hub.reachability = settings.reachability;
    // Evaluated whenever a service calls it, not fixed at start-up.
    auto online = [] { return Services::IsOnline(); };

    std::shared_ptr<CollectorDelivery> delivery;
    if (CanUse(settings.analytics.collectorUrl, "analytics.collectorUrl")) {
        CollectorDelivery::Options d;
        d.name = "Analytics";
        d.url = settings.analytics.collectorUrl;
        d.queueFile = (std::filesystem::path(userDataFolder) / kDeliveryQueueFile).string();
        d.queueBackend = std::move(deliveryQueue.backend);
        d.mayDeliver = std::move(deliveryQueue.mayDeliver);
        d.limits.maxRecords = static_cast<size_t>(settings.delivery.queueMaxRecords);
        d.limits.maxBytes = static_cast<size_t>(settings.delivery.queueMaxBytes);
        d.batchRecords = static_cast<size_t>(settings.delivery.batchRecords);
        d.flushSeconds = settings.delivery.flushSeconds;
        d.timeoutSeconds = settings.delivery.timeoutSeconds;
        d.sessionId = CollectorDelivery::NewSessionId();
        d.online = online;
        delivery = std::make_shared<CollectorDelivery>(std::move(d), Http(hub));
        eng::Log::Info("Services: analytics and attribution records go to " +
                       HttpClient::LoggedUrl(settings.analytics.collectorUrl));
    }
    // Assigned even when null, so a second start without a collector lets go of the former
    // delivery and FlushDeliveries then does nothing.
    hub.delivery = delivery;
    hub.analytics =
        std::make_unique<LocalAnalytics>(LocalAnalytics::Options{userDataFolder, settings.analytics.dependencyStatus,
                                                                 settings.analytics.dependencyDelay},
                                         delivery);
    // Takes the same delivery as analytics, so both kinds of record share one queue and its
    // limits.
    hub.attribution = std::make_unique<LocalAttribution>(userDataFolder, delivery);

    if (CanUse(settings.remoteConfig.url, "remoteConfig.url")) {
        HttpRemoteConfig::Options rc;
        rc.url = settings.remoteConfig.url;
        rc.timeoutSeconds = settings.remoteConfig.timeoutSeconds;
        rc.throttleSeconds = settings.remoteConfig.throttleSeconds;
        rc.cacheFile = (std::filesystem::path(userDataFolder) / kRemoteConfigCacheFile).string();
        rc.online = online;
        hub.remoteConfig = std::make_unique<HttpRemoteConfig>(std::move(rc), Http(hub));
        eng::Log::Info("Services: remote values from " + HttpClient::LoggedUrl(settings.remoteConfig.url));
    } else {
        // Reached for an empty address and, outside the web build, for a relative one. The latency
        // and the throttled switch apply only to this local service.
        LocalRemoteConfig::Options rc;
        rc.file = settings.remoteConfig.file;
        rc.fetchLatency = settings.remoteConfig.fetchLatency;
        rc.throttled = settings.remoteConfig.throttled;
        rc.throttleSeconds = settings.remoteConfig.throttleSeconds;
        rc.online = online;
        hub.remoteConfig = std::make_unique<LocalRemoteConfig>(std::move(rc));
    }

    hub.ads = std::make_unique<LocalAdMediation>(LocalAdMediation::Options{settings.adTestMode, online});

    eng::Log::Info("Services: local stand-ins from " + settings.source + " (SDK key " +
                   DeploymentSettings::Mask(settings.sdkKey) + "), records in " + userDataFolder);
}

void Services::StartLocal(const std::string& deploymentPath, const std::string& userDataFolder) {
    StartLocal(DeploymentSettings::Load(deploymentPath), userDataFolder);
}

void Services::FlushDeliveries(double maxSeconds) {
    if (TheHub().delivery) TheHub().delivery->Flush(maxSeconds);
}

// Also puts the deployment settings and the reachability source back to their defaults. The old
// client lives on until the last holder has been replaced, since its ownership is shared.
void Services::Reset() { TheHub() = Hub(); }

void Services::Install(std::unique_ptr<AnalyticsService> s) {
    // Null leaves the current service in place. The hub's delivery stays, so FlushDeliveries still
    // flushes it after analytics is replaced.
    if (s) TheHub().analytics = std::move(s);
}
void Services::Install(std::unique_ptr<RemoteConfigService> s) {
    if (s) TheHub().remoteConfig = std::move(s);
}
void Services::Install(std::unique_ptr<AdMediation> s) {
    if (s) TheHub().ads = std::move(s);
}
void Services::Install(std::unique_ptr<AttributionService> s) {
    // Replaces attribution alone; analytics and the shared delivery carry on.
    if (s) TheHub().attribution = std::move(s);
}

} // namespace sdk
