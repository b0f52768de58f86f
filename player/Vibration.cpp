#include "player/Vibration.h"
#include "engine/core/Log.h"

void Vibration::Initialize() {
    if (initialized) return;
    initialized = true;
    eng::Log::Info("Vibration: initialized (no device motor; pulses are logged)");
}

void Vibration::Pop() {
    if (initialized) eng::Log::Info("Vibration: pop");
}

void Vibration::Cancel() {
    if (initialized) eng::Log::Info("Vibration: cancel");
}
