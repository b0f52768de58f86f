/*
 * Forwards pulses and cancels to eng::Application::Vibrate and logs them. Initialize must come
 * first, as it sets the flag without which Pop and Cancel return silently.
 */
#include "player/Vibration.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"

void Vibration::Initialize() {
    if (initialized) return;
    initialized = true;
    eng::Log::Info(eng::Application::HasVibrator() ? "Vibration: initialized"
                                                   : "Vibration: initialized (no device motor; pulses are logged)");
}

void Vibration::Pop() {
    if (!initialized) return;
    eng::Log::Info("Vibration: pop");
    eng::Application::Vibrate(kPopMilliseconds);
}

void Vibration::Cancel() {
    if (!initialized) return;
    eng::Log::Info("Vibration: cancel");
    // A length of zero is the request to stop, as in navigator.vibrate(0).
    eng::Application::Vibrate(0);
}
