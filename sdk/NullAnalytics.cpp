/*
 * Passes the dependency answer through Scheduler; an empty callback is ignored and nothing is
 * scheduled.
 */
#include "sdk/NullAnalytics.h"
#include "sdk/Scheduler.h"

namespace sdk {

void NullAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    if (!done) return;
    Scheduler::After(0.0, [done = std::move(done)] { done(DependencyStatus::UnavailableMissing); });
}

} // namespace sdk
