/*
 * Lets an SDL audio device pull its sound from the renderer through a callback on SDL's own
 * thread. Start opens the device, or the dummy driver if that fails, and unpauses it once the
 * renderer has its rate. Stop closes the device before clearing the renderer pointer, because the
 * callback uses that pointer unchecked.
 */
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/audio/AudioRenderer.h"
#include "engine/core/Log.h"
#include <SDL.h>

namespace eng {

SdlAudioBackend::SdlAudioBackend(int preferred, int buffer)
    : preferredRate(preferred > 0 ? preferred : 48000), bufferFrames(buffer > 0 ? buffer : 512), rate(preferredRate) {}

SdlAudioBackend::~SdlAudioBackend() { Stop(); }

void SdlAudioBackend::Callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioBackend*>(user);
    // Length is in bytes: 4096 / (2 * 4) is 512 stereo frames.
    self->renderer->Render(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / (2 * sizeof(float)));
}

bool SdlAudioBackend::Open(std::string& error) {
    if (!subsystemUp) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        subsystemUp = true;
    }
    SDL_AudioSpec want{};
    want.freq = preferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request, so the callback can count on float stereo; the
    // rate actually granted is kept below.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        error = SDL_GetError();
        return false;
    }
    rate = have.freq;
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    return true;
}

bool SdlAudioBackend::Start(AudioRenderer& r) {
    Stop();
    renderer = &r;
    std::string error;
    if (!Open(error)) {
        // No usable device: carry on silently on the dummy driver. The hint
        // must override, or an SDL_AUDIODRIVER variable would win again.
        Log::Warning("Audio: no sound device (" + error + "); using SDL's dummy audio driver");
        // SDL picks its driver when the subsystem starts, so it has to be shut down before the
        // hint can take effect.
        if (subsystemUp) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp = false;
        }
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        fallback = true;
        if (!Open(error)) {
            Log::Error("Audio: the dummy driver failed too (" + error + ")");
            // Undoes what a half-finished Open left behind, such as a started subsystem.
            Stop();
            return false;
        }
    }
    renderer->SetSampleRate(rate);
    // SDL opens devices paused, so no callback runs before this line.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlAudioBackend::Stop() {
    if (device != 0) {
        SDL_CloseAudioDevice(device); // waits for the callback to return
        device = 0;
    }
    if (subsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp = false;
    }
    renderer = nullptr;
}

void SdlAudioBackend::Lock() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void SdlAudioBackend::Unlock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

} // namespace eng
