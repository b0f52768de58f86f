#pragma once

namespace eng {

// SIGTERM and SIGINT as the application's quit notice on every desktop path
// (window, headless, scripted runs): the handler only notes the signal, and
// the frame loops end at the next frame, so the game saves and the process
// exits 0. Installed before SDL starts, so SDL keeps its own handlers off.
class QuitSignal {
public:
    static void Install();
    // The signal seen (SIGTERM or SIGINT), or 0.
    static int Received();
    // Forgets a signal seen (tests).
    static void Clear();
};

} // namespace eng
