/*
 * Records the failure in info at once, even for an empty callback, while the faulted result
 * reaches the callback later through Scheduler.
 */
#include "sdk/NullRemoteConfig.h"
#include "sdk/Scheduler.h"

namespace sdk {

void NullRemoteConfig::Fetch(double, std::function<void(const FetchResult&)> done) {
    info.lastFetchStatus = LastFetchStatus::Failure;
    info.lastFetchFailureReason = FetchFailureReason::Error;
    if (!done) return;
    Scheduler::After(0.0, [done = std::move(done)] {
        FetchResult result;
        result.isFaulted = true;
        done(result);
    });
}

} // namespace sdk
