#pragma once
#include "engine/audio/AudioMixerGroup.h"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A mixer asset: a tree of groups rooted at "Master", and named parameters
// exposed on group volumes, in decibels. -80 dB and below is silence; the top
// is +20 dB. Build and change it on the main thread; the audio thread only
// reads the groups' gains.
//
// Groups are handed out as shared pointers that keep the whole mixer alive,
// so a source routed to a group can never outlive it.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static constexpr float kSilenceDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    // NaN reads as silence.
    static float ClampDecibels(float db);
    // 0 at or below kSilenceDb, else 10^(dB/20).
    static float DecibelsToLinear(float db);
    // kSilenceDb for 0 and below.
    static float LinearToDecibels(float gain);

    // A mixer with its "Master" group at masterDb.
    static std::shared_ptr<AudioMixer> Create(std::string name, float masterDb = 0.0f);

    const std::string& Name() const { return name; }
    std::shared_ptr<AudioMixerGroup> Master();
    // A new child of parent (the master when null) at its authored volume.
    // nullptr when parent belongs to another mixer or the name is empty or has '/'.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string_view groupName,
                                              const std::shared_ptr<AudioMixerGroup>& parent = nullptr,
                                              float volumeDb = 0.0f);
    // Groups whose path is subPath or ends with "/" + subPath, in creation order.
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath);
    size_t GroupCount() const { return groups.size(); }

    // Exposes group's volume as parameter `parameter`. False when the name is
    // taken or the group is not this mixer's.
    bool ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group);
    // Sets an exposed parameter in dB; the mix follows from the next block on.
    // False (with a log line) for an unknown name.
    bool SetFloat(std::string_view parameter, float db);
    bool GetFloat(std::string_view parameter, float& db) const;
    // Back to the authored level.
    bool ClearFloat(std::string_view parameter);

    explicit AudioMixer(std::string name);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

private:
    struct Exposed {
        std::string name;
        AudioMixerGroup* group;
    };
    AudioMixerGroup* FindParameter(std::string_view parameter) const;
    std::shared_ptr<AudioMixerGroup> Share(AudioMixerGroup* g);

    std::string name;
    std::vector<std::unique_ptr<AudioMixerGroup>> groups; // [0] is the master
    std::vector<Exposed> exposed;
};

} // namespace eng
