#pragma once
#include "engine/audio/AudioSystem.h"
#include "engine/scene/Component.h"
#include <memory>

namespace eng {

class AudioClip;
class AudioMixerGroup;

// Plays a clip through a mixer group (or straight to the output when none).
// Fields are read when a sound starts; volume, pitch, mute and loop also
// follow changes once a frame (late step). A change of output group applies
// from the next Play. Disabling the component stops its sounds.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true; // plays clip each time the component becomes enabled
    bool mute = false;

    // Starts clip from its beginning (a sound already playing restarts); on
    // a paused source it resumes instead.
    void Play();
    // Holds every sound of this source where it is, one-shots included.
    void Pause();
    void UnPause();
    // Ends every sound of this source, one-shots included.
    void Stop();
    // clip is sounding: started, not ended, not paused.
    bool isPlaying() const;
    // Plays another sound on its own voice, overlapping whatever plays; its
    // volume is volume * volumeScale and follows later volume changes.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    AudioSystem::VoiceParams Params() const;

    AudioVoiceHandle voice;
    bool paused = false;
};

} // namespace eng
