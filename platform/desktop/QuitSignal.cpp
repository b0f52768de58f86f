#include "platform/desktop/QuitSignal.h"
#include <SDL2/SDL.h>
#include <csignal>

namespace eng {

namespace {

volatile std::sig_atomic_t received = 0;

void Note(int signal) { received = signal; }

} // namespace

void QuitSignal::Install() {
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns at once and the loop sees the signal.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

int QuitSignal::Received() { return received; }

void QuitSignal::Clear() { received = 0; }

} // namespace eng
