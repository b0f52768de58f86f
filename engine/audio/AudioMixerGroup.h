#pragma once
#include <atomic>
#include <string>

namespace eng {

class AudioMixer;

// One bus of a mixer. Its volume is set in decibels on the main thread and
// read as a linear gain by the audio thread (an atomic, so a change reaches
// the very next mixed block without a lock). Groups nest: a group's gain is
// multiplied by its parents'.
class AudioMixerGroup {
public:
    AudioMixerGroup(AudioMixer& mixer, std::string name, std::string path, AudioMixerGroup* parent, float volumeDb);
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& Name() const { return name; }
    // Names from the root down, joined by '/': "Master/Music".
    const std::string& Path() const { return path; }
    AudioMixerGroup* Parent() const { return parent; }
    AudioMixer& Mixer() const { return mixer; }

    float VolumeDecibels() const { return volumeDb; }
    float AuthoredVolumeDecibels() const { return authoredDb; }
    // Safe from any thread.
    float Gain() const { return gain.load(std::memory_order_relaxed); }
    float EffectiveGain() const;

private:
    friend class AudioMixer;
    void SetVolumeDecibels(float db);

    AudioMixer& mixer;
    std::string name;
    std::string path;
    AudioMixerGroup* parent;
    float volumeDb;
    float authoredDb;
    std::atomic<float> gain;
};

} // namespace eng
