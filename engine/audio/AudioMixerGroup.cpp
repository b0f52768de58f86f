/*
 * Keeps a group's decibel level and its linear gain in step. The power is computed when the volume
 * is set, so the audio thread only loads and multiplies.
 */
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioMixer.h"

namespace eng {

static_assert(std::atomic<float>::is_always_lock_free, "the audio thread reads gains without locks");

// authoredDb and gain are initialised from the already clamped volumeDb, which relies on volumeDb
// being declared before them.
AudioMixerGroup::AudioMixerGroup(AudioMixer& m, std::string n, std::string p, AudioMixerGroup* par, float db)
    : mixer(m), name(std::move(n)), path(std::move(p)), parent(par), volumeDb(AudioMixer::ClampDecibels(db)),
      authoredDb(volumeDb), gain(AudioMixer::DecibelsToLinear(volumeDb)) {}

// Gains of 0.5 here and 0.5 in the parent give 0.25; one silent ancestor silences the group.
float AudioMixerGroup::EffectiveGain() const {
    float g = 1.0f;
    for (const AudioMixerGroup* x = this; x; x = x->parent) g *= x->gain.load(std::memory_order_relaxed);
    return g;
}

void AudioMixerGroup::SetVolumeDecibels(float db) {
    volumeDb = AudioMixer::ClampDecibels(db);
    // Relaxed order is enough because the gain stands alone and publishes no other data.
    gain.store(AudioMixer::DecibelsToLinear(volumeDb), std::memory_order_relaxed);
}

} // namespace eng
