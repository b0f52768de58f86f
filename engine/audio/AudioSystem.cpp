/*
 * Runs each voice through a cycle shared with the renderer. Play fills an unused voice and its
 * record, then publishes it by setting the state to Playing; stopping only raises a flag, and
 * Reclaim takes the voice back once its state reads Finished. The record holds the references that
 * keep the clip and group alive while the voice points at them. Changes to a voice already playing
 * go through atomics, since a device thread may be mixing meanwhile.
 */
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <cmath>

namespace eng {

using VoiceState = AudioRenderer::VoiceState;

// Installing a backend here means later methods can use the pointer without a null check.
AudioSystem::AudioSystem(Engine& /*engine*/) : backend(std::make_unique<NullAudioBackend>()) {
    backend->Start(renderer);
}

AudioSystem::~AudioSystem() {
    if (backend) backend->Stop();
}

// The old backend is stopped before the next one starts, so two never pull from the renderer at
// once. The voices and records are not touched, which is why sounds survive the change.
bool AudioSystem::SetBackend(std::unique_ptr<AudioBackend> next) {
    if (backend) backend->Stop();
    backend.reset();
    bool ok = false;
    if (next) {
        ok = next->Start(renderer);
        if (ok) {
            backend = std::move(next);
        } else {
            Log::Error(std::string("Audio: backend '") + next->Name() + "' did not start; continuing without sound");
        }
    }
    // Also reached when next is null: the result is then false, but a null backend is running.
    if (!backend) {
        backend = std::make_unique<NullAudioBackend>();
        backend->Start(renderer);
    }
    return ok;
}

void AudioSystem::Reclaim(bool cutFades) {
    // ApplyStops works on the voices from this thread, so it must not run while a realtime backend
    // may be rendering them.
    if (cutFades && !backend->IsRealtime()) renderer.ApplyStops();
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i) {
        VoiceRecord& r = records[static_cast<size_t>(i)];
        if (!r.busy) continue;
        AudioRenderer::Voice& v = renderer.GetVoice(i);
        if (v.state.load(std::memory_order_acquire) != VoiceState::Finished) continue;
        // The voice's raw pointers are cleared before the references behind them are dropped, as
        // the clip may be destroyed by the reset.
        v.clip = nullptr;
        v.group = nullptr;
        r.clip.reset();
        r.group.reset();
        r.owner = nullptr;
        r.busy = false;
        v.state.store(VoiceState::Idle, std::memory_order_relaxed);
    }
}

// Returns an index whose record is not busy, or -1. The caller must fill it and mark it busy
// before the next call, or the same index is handed out again.
int AudioSystem::AcquireVoice() {
    Reclaim();
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i)
        if (!records[static_cast<size_t>(i)].busy) return i;
    // All busy: the oldest sound that will end by itself makes way.
    int oldest = -1;
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i) {
        const VoiceRecord& r = records[static_cast<size_t>(i)];
        // Looping voices are never picked. If the orders are 5 (looping), 7 and 9, the voice with
        // 7 is stopped.
        if (renderer.GetVoice(i).loop.load(std::memory_order_relaxed)) continue;
        if (oldest < 0 || r.order < records[static_cast<size_t>(oldest)].order) oldest = i;
    }
    if (oldest >= 0) {
        renderer.GetVoice(oldest).stopRequested.store(true, std::memory_order_relaxed);
        Reclaim(true); // frees it at once unless a device thread has to see the stop first
        if (!records[static_cast<size_t>(oldest)].busy) return oldest;
    }
    // Warned once per AudioSystem, so a full pool does not flood the log.
    if (!warnedFull) {
        Log::Warning("Audio: all " + std::to_string(AudioRenderer::kVoiceCount) + " voices busy; a sound was dropped");
        warnedFull = true;
    }
    return -1;
}

AudioVoiceHandle AudioSystem::Play(std::shared_ptr<const AudioClip> clip, std::shared_ptr<AudioMixerGroup> group,
                                   const VoiceParams& params, const void* owner, float volumeScale) {
    if (!clip) return {};
    const int i = AcquireVoice();
    if (i < 0) return {};
    VoiceRecord& r = records[static_cast<size_t>(i)];
    AudioRenderer::Voice& v = renderer.GetVoice(i);
    // The raw pointers are taken before the shared pointers are moved into the record below,
    // because a moved-from pointer is empty.
    v.clip = clip.get();
    v.group = group.get();
    v.position = 0.0;
    v.fresh = true;
    v.gain = 0.0f;
    v.rampLeft = 0;
    v.stopRequested.store(false, std::memory_order_relaxed);
    v.paused.store(false, std::memory_order_relaxed);
    v.loop.store(params.loop, std::memory_order_relaxed);
    v.mute.store(params.mute, std::memory_order_relaxed);
    // A negative product is clamped to silence instead of inverting the wave.
    v.volume.store(std::max(0.0f, params.volume * volumeScale), std::memory_order_relaxed);
    v.pitch.store(params.pitch, std::memory_order_relaxed);
    r.clip = std::move(clip);
    r.group = std::move(group);
    r.owner = owner;
    r.volumeScale = volumeScale;
    // A new serial for each start makes handles from earlier uses of this index stale; order
    // records age for AcquireVoice.
    r.serial = nextSerial++;
    r.order = nextOrder++;
    r.busy = true;
    // This must stay the last write: the release store makes all fields set above visible to a
    // thread that reads Playing with acquire.
    v.state.store(VoiceState::Playing, std::memory_order_release);
    return {i, r.serial};
}

// Handle {3, 17} stops matching once voice 3 is reclaimed, and still fails when the voice is
// reused under serial 18. A default handle fails on its index of -1.
const AudioSystem::VoiceRecord* AudioSystem::Find(AudioVoiceHandle voice) const {
    if (voice.index < 0 || voice.index >= AudioRenderer::kVoiceCount) return nullptr;
    const VoiceRecord& r = records[static_cast<size_t>(voice.index)];
    return r.busy && r.serial == voice.serial ? &r : nullptr;
}

void AudioSystem::Stop(AudioVoiceHandle voice) {
    if (!Find(voice)) return;
    renderer.GetVoice(voice.index).stopRequested.store(true, std::memory_order_relaxed);
    // Without an owner, the voice no longer follows pause or volume changes while it ends. Its
    // record stays busy until Reclaim.
    records[static_cast<size_t>(voice.index)].owner = nullptr;
}

// A voice with a stop pending counts as ended at once, even though it is still held by its record.
bool AudioSystem::IsActive(AudioVoiceHandle voice) const {
    if (!Find(voice)) return false;
    const AudioRenderer::Voice& v = renderer.GetVoice(voice.index);
    return v.state.load(std::memory_order_acquire) == VoiceState::Playing &&
           !v.stopRequested.load(std::memory_order_relaxed);
}

bool AudioSystem::IsPlaying(AudioVoiceHandle voice) const {
    return IsActive(voice) && !renderer.GetVoice(voice.index).paused.load(std::memory_order_relaxed);
}

void AudioSystem::SetLoop(AudioVoiceHandle voice, bool loop) {
    if (Find(voice)) renderer.GetVoice(voice.index).loop.store(loop, std::memory_order_relaxed);
}

void AudioSystem::StopOwner(const void* owner) {
    // Sounds started without an owner store null, so a null argument would match all of them.
    if (!owner) return;
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i) {
        VoiceRecord& r = records[static_cast<size_t>(i)];
        if (!r.busy || r.owner != owner) continue;
        renderer.GetVoice(i).stopRequested.store(true, std::memory_order_relaxed);
        r.owner = nullptr; // a later object at the same address must not inherit it
    }
}

void AudioSystem::SetOwnerPaused(const void* owner, bool paused) {
    if (!owner) return;
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i)
        if (records[static_cast<size_t>(i)].busy && records[static_cast<size_t>(i)].owner == owner)
            renderer.GetVoice(i).paused.store(paused, std::memory_order_relaxed);
}

// Reapplies each voice's own scale: volume 0.8 on a voice scaled by 0.25 gives 0.2. Loop is left
// out, since it is set per handle through SetLoop.
void AudioSystem::UpdateOwner(const void* owner, float volume, float pitch, bool mute) {
    if (!owner) return;
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i) {
        const VoiceRecord& r = records[static_cast<size_t>(i)];
        if (!r.busy || r.owner != owner) continue;
        AudioRenderer::Voice& v = renderer.GetVoice(i);
        v.volume.store(std::max(0.0f, volume * r.volumeScale), std::memory_order_relaxed);
        v.pitch.store(pitch, std::memory_order_relaxed);
        v.mute.store(mute, std::memory_order_relaxed);
    }
}

int AudioSystem::ActiveVoiceCount() const {
    int n = 0;
    for (int i = 0; i < AudioRenderer::kVoiceCount; ++i)
        n += IsActive({i, records[static_cast<size_t>(i)].serial}) ? 1 : 0;
    return n;
}

// The buffer must hold frames * 2 floats, left and right interleaved.
void AudioSystem::Render(float* out, size_t frames) {
    backend->Lock();
    renderer.Render(out, frames);
    backend->Unlock();
    Reclaim();
}

bool AudioSystem::RenderToWav(const std::string& path, float seconds) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(seconds > 0.0f) || seconds > 3600.0f) {
        Log::Error("Audio: RenderToWav needs a length between 0 and 3600 seconds");
        return false;
    }
    WavFile wav;
    wav.channels = 2;
    wav.sampleRate = renderer.SampleRate();
    const size_t frames = static_cast<size_t>(std::lround(static_cast<double>(seconds) * wav.sampleRate));
    wav.samples.resize(frames * 2);
    constexpr size_t kBlock = 1024; // device-sized blocks, so the result matches live play
    // The lock spans all blocks, so a device thread cannot take a piece out of the middle. Half a
    // second at 48000 Hz is 24000 frames: 23 full blocks and one of 448.
    backend->Lock();
    for (size_t done = 0; done < frames; done += kBlock)
        renderer.Render(wav.samples.data() + done * 2, std::min(kBlock, frames - done));
    backend->Unlock();
    Reclaim();
    return wav.Save16(path);
}

void AudioSystem::Step(FrameStage stage, Engine& engine) {
    if (stage != FrameStage::Input) return;
    // Advancing before Reclaim lets voices that end in this step be freed in the same step.
    backend->Advance(engine.time.unscaledDeltaTime);
    Reclaim();
}

void AudioSystem::BeforeObjectsDestroyed(Engine& /*engine*/) {
    // Device threads stop before the objects that own the clips go.
    if (backend) backend->Stop();
    // Keeps the renderer's rate and does not advance with time, so later steps mix nothing while
    // objects are being destroyed.
    backend = std::make_unique<NullAudioBackend>(renderer.SampleRate(), false);
    backend->Start(renderer);
}

} // namespace eng
