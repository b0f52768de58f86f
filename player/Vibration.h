#pragma once

// The device vibration service. A pulse or a cancel goes to the platform's
// motor (navigator.vibrate on the web) and to the log; the desktop has no
// motor, so there it is only the log line. A pulse before Initialize is
// ignored, as a service not yet set up would.
class Vibration {
public:
    static void Initialize();
    static bool IsInitialized() { return initialized; }
    static constexpr int kPopMilliseconds = 20;

    // One short, light pulse.
    static void Pop();
    // Stops a pulse in progress.
    static void Cancel();

    // Back to uninitialised (tests).
    static void Reset() { initialized = false; }

private:
    static inline bool initialized = false;
};
