#pragma once
#include "services/ML_EVENT_TYPE.h"
#include "services/RecordProperty.h"
#include <cstddef>
#include <string_view>

// The static face of the analytics dispatch: game code reaches the
// TrackerController only through here. Everything is dropped until the
// analytics service is ready. Main thread only.
class Tracker {
public:
    using ReadyHandler = void (*)();

    static bool IsReady();

    template <class R>
    static void LogEvent(const R& record) {
        LogEventView(Analytics::RecordView::Of(record));
    }
    template <class R>
    static void SetUserProperties(const R& record) {
        SetUserPropertiesView(Analytics::RecordView::Of(record));
    }
    static void LogEventML(std::string_view name);
    static void LogEventML(Analytics::ML_EVENT_TYPE eventType);

    // The readiness event: raised once, when the service becomes ready; a
    // handler added after that never runs (test IsReady first).
    static void Subscribe(ReadyHandler handler);
    static void Unsubscribe(ReadyHandler handler);
    static size_t SubscriberCount();

    static void LogEventView(const Analytics::RecordView& record);
    static void SetUserPropertiesView(const Analytics::RecordView& record);

private:
    friend class TrackerController;
    // Runs each subscribed handler once, in subscription order, and empties the list.
    static void RaiseReady();
};
