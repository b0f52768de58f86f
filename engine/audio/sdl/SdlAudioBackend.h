#pragma once
#include "engine/audio/AudioBackend.h"
#include <cstdint>
#include <string>

namespace eng {

// The desktop device through SDL2's audio callback (float stereo; SDL
// converts to whatever the device wants). When no device can be opened (no
// sound card, no driver) it switches SDL to its dummy driver, says so in one
// log line and keeps going, so the game runs the same without sound.
class SdlAudioBackend final : public AudioBackend {
public:
    explicit SdlAudioBackend(int preferredRate = 48000, int bufferFrames = 512);
    ~SdlAudioBackend() override;

    const char* Name() const override { return "sdl"; }
    bool Start(AudioRenderer& renderer) override;
    void Stop() override;
    int SampleRate() const override { return rate; }
    bool IsRealtime() const override { return true; }
    void Lock() override;
    void Unlock() override;

    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy"...).
    const std::string& DriverName() const { return driver; }
    bool UsedFallback() const { return fallback; }

private:
    static void Callback(void* user, uint8_t* stream, int length);
    bool Open(std::string& error);

    AudioRenderer* renderer = nullptr;
    uint32_t device = 0;
    int preferredRate;
    int bufferFrames;
    int rate;
    bool subsystemUp = false;
    bool fallback = false;
    std::string driver;
};

} // namespace eng
