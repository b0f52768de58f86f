/*
 * Forwards each logging call to the registered TrackerController and drops it when there is none.
 * The readiness handlers are kept here and not in the controller, so code can subscribe before a
 * controller exists; RaiseReady uses the list up.
 */
#include "services/Tracker.h"
#include "services/TrackerController.h"
#include <algorithm>
#include <vector>

namespace {

std::vector<Tracker::ReadyHandler>& Handlers() {
    static std::vector<Tracker::ReadyHandler> handlers;
    return handlers;
}

} // namespace

bool Tracker::IsReady() {
    TrackerController* c = TrackerController::Instance();
    return c && c->serviceIsReady;
}

void Tracker::LogEventView(const Analytics::RecordView& record) {
    if (TrackerController* c = TrackerController::Instance()) c->LogEvent(record);
}

void Tracker::SetUserPropertiesView(const Analytics::RecordView& record) {
    if (TrackerController* c = TrackerController::Instance()) c->SetUserProperties(record);
}

void Tracker::LogEventML(std::string_view name) {
    if (TrackerController* c = TrackerController::Instance()) c->LogEventML(name);
}

void Tracker::LogEventML(Analytics::ML_EVENT_TYPE eventType) { LogEventML(Analytics::ML_EVENT_TYPE_Text(eventType)); }

void Tracker::Subscribe(ReadyHandler handler) {
    if (handler) Handlers().push_back(handler);
}

void Tracker::Unsubscribe(ReadyHandler handler) {
    auto& list = Handlers();
    // Searching from the back removes the latest of several equal subscriptions;
    // std::next(it).base() is the forward iterator to the element found.
    auto it = std::find(list.rbegin(), list.rend(), handler);
    if (it != list.rend()) list.erase(std::next(it).base());
}

size_t Tracker::SubscriberCount() { return Handlers().size(); }

void Tracker::RaiseReady() {
    // The list is swapped out first, so handlers may subscribe or unsubscribe without disturbing
    // this loop; one unsubscribed meanwhile still runs.
    std::vector<ReadyHandler> run;
    run.swap(Handlers());
    for (ReadyHandler h : run) h();
}
