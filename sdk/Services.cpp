#include "sdk/Services.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "sdk/LocalAdMediation.h"
#include "sdk/LocalAnalytics.h"
#include "sdk/LocalAttribution.h"
#include "sdk/LocalRemoteConfig.h"
#include "sdk/NullAdMediation.h"
#include "sdk/NullAnalytics.h"
#include "sdk/NullAttribution.h"
#include "sdk/NullRemoteConfig.h"

namespace sdk {

namespace {

struct Hub {
    std::unique_ptr<AnalyticsService> analytics = std::make_unique<NullAnalytics>();
    std::unique_ptr<RemoteConfigService> remoteConfig = std::make_unique<NullRemoteConfig>();
    std::unique_ptr<AdMediation> ads = std::make_unique<NullAdMediation>();
    std::unique_ptr<AttributionService> attribution = std::make_unique<NullAttribution>();
    DeploymentSettings deployment;
    ReachabilitySource reachability = ReachabilitySource::Platform;
};

Hub& TheHub() {
    static Hub hub;
    return hub;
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
    return eng::Application::InternetReachability();
}

void Services::SetReachabilitySource(ReachabilitySource source) { TheHub().reachability = source; }

void Services::StartLocal(const DeploymentSettings& settings, const std::string& userDataFolder) {
    Hub& hub = TheHub();
    hub.deployment = settings;
    hub.reachability = settings.reachability;
    auto online = [] { return Services::IsOnline(); };

    hub.analytics = std::make_unique<LocalAnalytics>(
        LocalAnalytics::Options{userDataFolder, settings.analytics.dependencyStatus, settings.analytics.dependencyDelay});
    hub.attribution = std::make_unique<LocalAttribution>(userDataFolder);

    LocalRemoteConfig::Options rc;
    rc.file = settings.remoteConfig.file;
    rc.fetchLatency = settings.remoteConfig.fetchLatency;
    rc.throttled = settings.remoteConfig.throttled;
    rc.throttleSeconds = settings.remoteConfig.throttleSeconds;
    rc.online = online;
    hub.remoteConfig = std::make_unique<LocalRemoteConfig>(std::move(rc));

    hub.ads = std::make_unique<LocalAdMediation>(LocalAdMediation::Options{settings.adTestMode, online});

    eng::Log::Info("Services: local stand-ins from " + settings.source + " (SDK key " +
                   DeploymentSettings::Mask(settings.sdkKey) + "), records in " + userDataFolder);
}

void Services::StartLocal(const std::string& deploymentPath, const std::string& userDataFolder) {
    StartLocal(DeploymentSettings::Load(deploymentPath), userDataFolder);
}

void Services::Reset() { TheHub() = Hub(); }

void Services::Install(std::unique_ptr<AnalyticsService> s) {
    if (s) TheHub().analytics = std::move(s);
}
void Services::Install(std::unique_ptr<RemoteConfigService> s) {
    if (s) TheHub().remoteConfig = std::move(s);
}
void Services::Install(std::unique_ptr<AdMediation> s) {
    if (s) TheHub().ads = std::move(s);
}
void Services::Install(std::unique_ptr<AttributionService> s) {
    if (s) TheHub().attribution = std::move(s);
}

} // namespace sdk
