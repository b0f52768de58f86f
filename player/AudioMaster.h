#pragma once
#include "player/AudioGroup.h"
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace eng {
class AudioMixer;
class AudioMixerGroup;
} // namespace eng

// The shared audio data asset: the game's mixer and, per group, a linear
// volume and an enabled flag that are turned into the group's exposed
// decibel parameter. Process-wide, main thread only.
class AudioMaster {
public:
    // One mixer group's volume.
    class AudioVolume {
    public:
        std::string name; // the exposed parameter carrying this group's level
        float volume;
        bool enabled;
        std::shared_ptr<eng::AudioMixerGroup> audioMixerGroup;
        std::shared_ptr<eng::AudioMixer> audioMixer;

        // Keeps the first group the mixer reports for groupPath; writes nothing
        // to the mixer.
        AudioVolume(std::shared_ptr<eng::AudioMixer> audioMixer, std::string_view groupPath, std::string valueName,
                    float v, bool flag);

        float Volume() const { return volume; }
        void SetVolume(float v);
        bool Enabled() const { return enabled; }
        void SetEnabled(bool flag);

        // -80 + 80 * min(v, 1) dB; -80 when disabled or v is negative (or NaN).
        static float ToDecibels(float v, bool enabled);
        // Sets the mixer's parameter to this volume's level.
        void Apply() const;
    };

    static constexpr size_t kSlotCount = 6;

    std::shared_ptr<eng::AudioMixer> audioMixer;

    // Loads "AudioMasterInstance" and initialises it on the first call.
    static AudioMaster& GetInstance();
    // Drops the shared asset so the next GetInstance loads it afresh (tests).
    static void ReleaseInstance();

    // Builds the six-slot table; slots Master, Music and Effect are filled.
    void Initialize();

    // An empty slot reads as no group, volume 0, disabled; writes to it are ignored.
    std::shared_ptr<eng::AudioMixerGroup> GetAudioMixerGroup(AudioGroup group) const;
    float GetVolume(AudioGroup group) const;
    bool IsEnabled(AudioGroup group) const;
    void SetVolume(AudioGroup group, float value);
    void SetEnabled(AudioGroup group, bool flag);

private:
    AudioVolume* Slot(AudioGroup group) const;

    std::array<std::unique_ptr<AudioVolume>, kSlotCount> audioGroupVolumes;
    static std::unique_ptr<AudioMaster> instance;
    static inline bool isInstanceReady = false;
};
