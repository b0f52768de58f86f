/*
 * Answers initialise, load and show requests through Later, so that no handler runs inside the
 * call that caused it. Handlers are looked up when the queued call runs, so one set after the
 * request still receives the answer.
 */
#include "sdk/NullAdMediation.h"
#include "sdk/Scheduler.h"

namespace sdk {

void NullAdMediation::Later(std::function<void()> fn) {
    // The token expires with this object, and a queued call that captured this is then skipped.
    std::weak_ptr<int> token = alive;
    Scheduler::After(0.0, [token, fn = std::move(fn)] {
        if (!token.expired()) fn();
    });
}

void NullAdMediation::SetInitializedHandler(std::function<void(const SdkConfiguration&)> handler) {
    initializedHandler = std::move(handler);
}

void NullAdMediation::Initialize() {
    Later([this] {
        initialized = true;
        // The copy keeps the handler alive if it replaces itself while running.
        if (auto handler = initializedHandler) handler(SdkConfiguration{true});
    });
}

void NullAdMediation::SetListener(AdFormat format, AdListener listener) {
    listeners[static_cast<size_t>(format)] = std::move(listener);
}

void NullAdMediation::LoadAd(AdFormat format, const std::string& adUnit) {
    Later([this, format, adUnit] {
        if (auto handler = listeners[static_cast<size_t>(format)].loadFailed)
            handler(adUnit, AdError{AdErrorCode::NoFill, "no ad mediation SDK"});
    });
}

void NullAdMediation::ShowAd(AdFormat format, const std::string& adUnit) {
    Later([this, format, adUnit] {
        AdInfo ad;
        ad.adUnitIdentifier = adUnit;
        if (auto handler = listeners[static_cast<size_t>(format)].displayFailed)
            handler(adUnit, AdError{AdErrorCode::NotReady, "no ad mediation SDK"}, ad);
    });
}

} // namespace sdk
