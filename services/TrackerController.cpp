/*
 * Sends analytics events once the service's dependencies have been checked. Awake registers the
 * one controller, Start asks for the check, and OnDependencies sets serviceIsReady, which the
 * logging methods test first. LogEvent reads a record property by property into member buffers,
 * whose storage is reused from call to call. Instance looks for a controller but, unlike
 * SingletonComponent, creates none.
 */
#include "services/TrackerController.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/DeviceIdentifier.h"
#include "sdk/Services.h"
#include "services/Tracker.h"

TrackerController* TrackerController::Instance() {
    if (TrackerController* c = _instance.Get()) return c;
    if (!eng::Engine::HasCurrent()) return nullptr;
    TrackerController* found = eng::Engine::Current().FindObjectOfType<TrackerController>();
    if (found) _instance.Reset(found);
    return found;
}

void TrackerController::Awake() {
    // Instance may have registered this controller before its Awake ran; the test against this
    // lets it go on with its set-up.
    if (TrackerController* existing = _instance.Get(); existing && existing != this) {
        GetEngine().Destroy(&gameObject());
        return;
    }
    _instance.Reset(this);
    parameterName.clear();
    parameterValue.clear();
    sdk::Services::Analytics().SetUserId(sdk::DeviceIdentifier::Get());
    gameObject().DontDestroyOnLoad();
}

void TrackerController::Start() {
    eng::Ref<TrackerController> self(this);
    sdk::Services::Analytics().CheckAndFixDependencies([self](sdk::DependencyStatus status) {
        if (TrackerController* c = self.Get()) c->OnDependencies(status);
    });
}

void TrackerController::OnDependencies(sdk::DependencyStatus status) {
    if (status != sdk::DependencyStatus::Available) {
        eng::Log::Error("Could not resolve all analytics dependencies: " +
                        std::string(sdk::DependencyStatusName(status)));
        eng::Log::Error("Analytics service failed");
        return;
    }
    // A repeated Available report must not raise the readiness event again.
    if (serviceIsReady) return;
    // Set before RaiseReady, so that what a handler logs at once is not dropped.
    serviceIsReady = true;
    Tracker::RaiseReady();
}

// Skips absent values and the text "NONE", together with their names, so the two lists stay
// paired. The first value kept becomes the event name: a record with action _start and level "5"
// goes out as level_status with action_name "_start" and level "5".
void TrackerController::LogEvent(const Analytics::RecordView& record) {
    if (!serviceIsReady) return;
    propertyInfo = record.properties;
    parameterName.clear();
    parameterValue.clear();
    for (const auto& property : propertyInfo) {
        text.clear();
        if (!property.read(record.record, text) || text == _null) continue;
        parameterName.emplace_back(property.name);
        parameterValue.push_back(text);
    }
    if (parameterValue.empty()) return;
    parameters.clear();
    for (size_t k = 1; k < parameterValue.size(); ++k)
        parameters.push_back(sdk::AnalyticsParameter::Text(parameterName[k], parameterValue[k]));
    sdk::Services::Analytics().LogEvent(parameterValue[0], parameters);
}

void TrackerController::SetUserProperties(const Analytics::RecordView& record) {
    if (!serviceIsReady) return;
    if (record.properties.size() < 2) {
        eng::Log::Warning("Analytics: a user property record needs a name and a value");
        return;
    }
    std::string name;
    if (!record.properties[0].read(record.record, name)) {
        eng::Log::Warning("Analytics: a user property record has no name");
        return;
    }
    std::string value;
    // An absent value still makes the call, with nullopt in place of a text.
    if (record.properties[1].read(record.record, value))
        sdk::Services::Analytics().SetUserProperty(name, std::string_view(value));
    else sdk::Services::Analytics().SetUserProperty(name, std::nullopt);
}

void TrackerController::LogEventML(std::string_view eventName) {
    if (serviceIsReady) sdk::Services::Analytics().LogEvent(eventName);
}

void TrackerController::LogEventAdsRevenue(std::string_view name, double currentRev) {
    if (!serviceIsReady) return;
    // The currency is fixed, so currentRev has to be in US dollars.
    const sdk::AnalyticsParameter p[] = {sdk::AnalyticsParameter::Text("currency", "usd"),
                                         sdk::AnalyticsParameter::Number("value", currentRev)};
    sdk::Services::Analytics().LogEvent(name, p);
}

void TrackerController::LogEventFirstSessionFlow(std::string_view position) {
    if (!serviceIsReady) return;
    const sdk::AnalyticsParameter p[] = {sdk::AnalyticsParameter::Text("position", std::string(position))};
    sdk::Services::Analytics().LogEvent("first_session_flow", p);
}
