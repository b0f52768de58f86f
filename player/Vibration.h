#pragma once

// The device vibration service. Desktop and web builds have no motor to
// drive here, so a pulse or a cancel is a log line. A pulse before
// Initialize is ignored, as a service not yet set up would.
class Vibration {
public:
    static void Initialize();
    static bool IsInitialized() { return initialized; }
    // One short, light pulse.
    static void Pop();
    // Stops a pulse in progress.
    static void Cancel();

    // Back to uninitialised (tests).
    static void Reset() { initialized = false; }

private:
    static inline bool initialized = false;
};
