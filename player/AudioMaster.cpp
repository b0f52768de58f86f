/*
 * Turns a linear volume and an enabled flag per group into decibel parameters on a mixer.
 * GetInstance loads the shared asset on first use and runs Initialize, which fills the slot table;
 * the per-group calls then go through Slot, which gives the entry or null. Setters store the value
 * first and then push the resulting level through Apply.
 */
#include "player/AudioMaster.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "player/AudioMasterAsset.h"
#include <algorithm>
#include <cmath>

std::unique_ptr<AudioMaster> AudioMaster::instance;

AudioMaster::AudioVolume::AudioVolume(std::shared_ptr<eng::AudioMixer> mixer, std::string_view groupPath,
                                      std::string valueName, float v, bool flag)
    : name(std::move(valueName)), volume(v), enabled(flag), audioMixer(std::move(mixer)) {
    if (audioMixer) {
        auto found = audioMixer->FindMatchingGroups(groupPath);
        if (!found.empty()) audioMixerGroup = found.front();
    }
}

float AudioMaster::AudioVolume::ToDecibels(float v, bool enabled) {
    // Written as !(v >= 0) because comparisons with NaN are false, so NaN ends up silent too.
    if (!enabled || !(v >= 0.0f)) return -80.0f;
    // The scale is linear in decibels: 0.5 gives -80 + 40 = -40 dB, and 2 is capped at 0 dB.
    return -80.0f + 80.0f * std::min(v, 1.0f);
}

void AudioMaster::AudioVolume::SetVolume(float v) {
    // The value is kept as given: after SetVolume(2) Volume() returns 2, although the mixer gets 0
    // dB.
    volume = v;
    Apply();
}

void AudioMaster::AudioVolume::SetEnabled(bool flag) {
    // The volume is left alone, so enabling the group again restores its former level.
    enabled = flag;
    Apply();
}

void AudioMaster::AudioVolume::Apply() const {
    if (audioMixer) audioMixer->SetFloat(name, ToDecibels(volume, enabled));
}

AudioMaster& AudioMaster::GetInstance() {
    if (!isInstanceReady) {
        instance = AudioMasterAsset::Load(AudioMasterAsset::kInstanceName);
        if (!instance) {
            // Authoring error; an asset without a mixer keeps the game running silently.
            eng::Log::Error(std::string("AudioMaster: no asset \"") + AudioMasterAsset::kInstanceName + "\"");
            instance = std::make_unique<AudioMaster>();
        }
        instance->Initialize();
        // Set after the fallback as well, so a missing asset is not looked up again until
        // ReleaseInstance.
        isInstanceReady = true;
    }
    return *instance;
}

void AudioMaster::ReleaseInstance() {
    // References obtained earlier from GetInstance dangle from here on.
    instance.reset();
    isInstanceReady = false;
}

void AudioMaster::Initialize() {
    for (auto& slot : audioGroupVolumes) slot.reset();
    audioGroupVolumes[static_cast<size_t>(AudioGroup::Master)] =
        std::make_unique<AudioVolume>(audioMixer, "Master", "MasterVolume", 1.0f, true);
    audioGroupVolumes[static_cast<size_t>(AudioGroup::Music)] =
        std::make_unique<AudioVolume>(audioMixer, "Master/Music", "MusicVolume", 1.0f, true);
    audioGroupVolumes[static_cast<size_t>(AudioGroup::Effect)] =
        std::make_unique<AudioVolume>(audioMixer, "Master/Effect", "EffectVolume", 1.0f, true);
}

AudioMaster::AudioVolume* AudioMaster::Slot(AudioGroup group) const {
    const auto i = static_cast<size_t>(group);
    // Slots 3 to 5 are in range but empty, so they give null just as an index of 6 or more does.
    return i < kSlotCount ? audioGroupVolumes[i].get() : nullptr;
}

std::shared_ptr<eng::AudioMixerGroup> AudioMaster::GetAudioMixerGroup(AudioGroup group) const {
    const AudioVolume* v = Slot(group);
    return v ? v->audioMixerGroup : nullptr;
}

float AudioMaster::GetVolume(AudioGroup group) const {
    const AudioVolume* v = Slot(group);
    return v ? v->Volume() : 0.0f;
}

bool AudioMaster::IsEnabled(AudioGroup group) const {
    const AudioVolume* v = Slot(group);
    return v && v->Enabled();
}

void AudioMaster::SetVolume(AudioGroup group, float value) {
    if (AudioVolume* v = Slot(group)) v->SetVolume(value);
}

void AudioMaster::SetEnabled(AudioGroup group, bool flag) {
    if (AudioVolume* v = Slot(group)) v->SetEnabled(flag);
}
