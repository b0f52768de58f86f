#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace eng {

class AudioClip;
class AudioMixerGroup;

// The real-time half of the audio engine: a fixed set of voices mixed into
// interleaved float stereo at the device rate. Render never allocates, locks
// or logs, so a device thread may call it.
//
// Hand-off between the main thread and the thread that renders, per voice
// and without a queue or a lock:
//  - Idle: the main thread owns the voice and fills its plain fields (clip,
//    group, position), then publishes it by storing Playing (release).
//  - Playing: the renderer owns the plain fields; the main thread only writes
//    the atomic controls (volume, pitch, mute, loop, paused, stopRequested),
//    which take effect from the next block.
//  - Finished: the renderer hands the voice back (release) when its clip ends
//    or a stop was requested; the main thread then drops its references and
//    stores Idle.
// Nothing is ever waited for, so neither side can block the other.
//
// De-clicking: a voice's gain (volume, mute, group levels, pause, stop)
// never jumps; each change is a straight ramp over kRampFrames (2.7 ms at
// 48 kHz), so a stop or pause fades out before the voice is handed back or
// held. A looping sound also fades in when it starts, since a loop may begin
// mid-waveform; other sounds start exactly as authored.
class AudioRenderer {
public:
    static constexpr int kVoiceCount = 64;
    static constexpr int kRampFrames = 128;
    enum class VoiceState : uint8_t { Idle, Playing, Finished };

    struct Voice {
        std::atomic<VoiceState> state{VoiceState::Idle};
        std::atomic<bool> stopRequested{false};
        std::atomic<bool> paused{false};
        std::atomic<bool> loop{false};
        std::atomic<bool> mute{false};
        std::atomic<float> volume{1.0f};
        std::atomic<float> pitch{1.0f};
        // Owned by whoever owns the voice (see above).
        const AudioClip* clip = nullptr;
        const AudioMixerGroup* group = nullptr;
        double position = 0.0; // in clip frames
        bool fresh = true;     // not yet rendered
        float gain = 0.0f;     // applied now
        float rampTarget = 0.0f;
        float rampStep = 0.0f;
        int rampLeft = 0;
    };

    AudioRenderer();

    // Mixes `frames` frames into out (2 * frames floats, overwritten).
    void Render(float* out, size_t frames);
    // Hands back stopped voices at once, skipping their fade; only where no
    // other thread renders (offline and null backends).
    void ApplyStops();

    Voice& GetVoice(int index) { return voices[static_cast<size_t>(index)]; }
    const Voice& GetVoice(int index) const { return voices[static_cast<size_t>(index)]; }

    // Set only while no device thread renders.
    void SetSampleRate(int hz) { sampleRate.store(hz > 0 ? hz : 48000, std::memory_order_relaxed); }
    int SampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    uint64_t FramesRendered() const { return framesRendered.load(std::memory_order_relaxed); }

private:
    // False when the voice is done: its clip ended, or it faded out to stop.
    bool MixVoice(Voice& v, float* out, size_t frames, int rate);
    // Position moves on without output (the voice is silent for the whole block).
    static bool Skip(Voice& v, size_t frames, double step, double length, bool loop);

    std::array<Voice, kVoiceCount> voices;
    std::atomic<int> sampleRate{48000};
    std::atomic<uint64_t> framesRendered{0};
};

} // namespace eng
