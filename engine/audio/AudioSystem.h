#pragma once
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioRenderer.h"
#include "engine/scene/EngineSystem.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace eng {

class AudioClip;
class AudioMixerGroup;
class Engine;

// A started sound; stale once it ends or its voice is reused.
struct AudioVoiceHandle {
    int index = -1;
    uint32_t serial = 0;
    explicit operator bool() const { return index >= 0; }
};

// The main-thread half of the audio engine: owns the backend and the
// renderer, hands voices to sources and takes them back when they end.
// Starts with a null backend that follows real time; the platform swaps in a
// device backend. Reached as Engine::GetSystem<AudioSystem>().
class AudioSystem final : public EngineSystem {
public:
    struct VoiceParams {
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool mute = false;
    };

    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // Stops the current backend and starts this one. When it cannot start,
    // logs, falls back to a null backend and returns false. Playing voices
    // carry on through the switch.
    bool SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& Backend() { return *backend; }
    AudioRenderer& Renderer() { return renderer; }
    int SampleRate() const { return renderer.SampleRate(); }

    // Starts clip on a free voice. The voice's volume is params.volume *
    // volumeScale, and later UpdateOwner calls keep that scale. An empty
    // handle when there is no clip or no voice could be had.
    AudioVoiceHandle Play(std::shared_ptr<const AudioClip> clip, std::shared_ptr<AudioMixerGroup> group,
                          const VoiceParams& params, const void* owner, float volumeScale = 1.0f);
    void Stop(AudioVoiceHandle voice);
    // Sounding: not ended, not stopped, not paused.
    bool IsPlaying(AudioVoiceHandle voice) const;
    // Not ended and not stopped (it may be paused).
    bool IsActive(AudioVoiceHandle voice) const;
    void SetLoop(AudioVoiceHandle voice, bool loop);

    // Every voice started for owner.
    void StopOwner(const void* owner);
    void SetOwnerPaused(const void* owner, bool paused);
    void UpdateOwner(const void* owner, float volume, float pitch, bool mute);
    int ActiveVoiceCount() const;

    // Mixes frames on the calling (main) thread, keeping a device thread out
    // meanwhile. For tests and offline renders.
    void Render(float* out, size_t frames);
    // Renders `seconds` of the current mix and writes it as 16-bit stereo WAV
    // at the mixer's rate. Time moves on for the voices as it would on a device.
    bool RenderToWav(const std::string& path, float seconds);

    SystemOrder StepOrder() const override { return SystemOrder::Audio; }
    void Step(FrameStage stage, Engine& engine) override;
    void BeforeObjectsDestroyed(Engine& engine) override;

private:
    struct VoiceRecord {
        std::shared_ptr<const AudioClip> clip;
        std::shared_ptr<AudioMixerGroup> group;
        const void* owner = nullptr;
        float volumeScale = 1.0f;
        uint32_t serial = 0;
        uint64_t order = 0;
        bool busy = false; // handed to the renderer and not yet taken back
    };

    // Takes back voices the renderer has finished with; cutFades also ends
    // stopped voices still fading (only without a device thread).
    void Reclaim(bool cutFades = false);
    int AcquireVoice();
    const VoiceRecord* Find(AudioVoiceHandle voice) const;

    AudioRenderer renderer;
    std::unique_ptr<AudioBackend> backend;
    std::array<VoiceRecord, AudioRenderer::kVoiceCount> records{};
    uint32_t nextSerial = 1;
    uint64_t nextOrder = 1;
    bool warnedFull = false;
};

} // namespace eng
