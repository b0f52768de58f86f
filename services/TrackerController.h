#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "sdk/AnalyticsParameter.h"
#include "sdk/AnalyticsService.h"
#include "services/RecordProperty.h"
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The analytics dispatch: waits for the analytics service to report itself
// usable, announces it once through Tracker's readiness event, and turns the
// game's event records into service events by reading their properties in
// order. Before readiness every call is dropped. One per application.
class TrackerController : public eng::Component {
public:
    // The registered controller, else the one found in the loaded scenes; null when there is none.
    static TrackerController* Instance();

    std::span<const Analytics::RecordProperty> propertyInfo;
    std::vector<std::string> parameterName;
    std::vector<std::string> parameterValue;
    bool serviceIsReady = false;
    std::string _null = "NONE";

    template <class R>
    void LogEvent(const R& record) {
        LogEvent(Analytics::RecordView::Of(record));
    }
    void LogEvent(const Analytics::RecordView& record);
    template <class R>
    void SetUserProperties(const R& record) {
        SetUserProperties(Analytics::RecordView::Of(record));
    }
    void SetUserProperties(const Analytics::RecordView& record);
    void LogEventML(std::string_view eventName);
    void LogEventAdsRevenue(std::string_view name, double currentRev);
    void LogEventFirstSessionFlow(std::string_view position);

    void Awake() override;
    void Start() override;

private:
    void OnDependencies(sdk::DependencyStatus status);

    static inline eng::Ref<TrackerController> _instance;
    std::vector<sdk::AnalyticsParameter> parameters;
    std::string text;
};
