/*
 * Plays a component's clip through the AudioSystem, looked up from the engine on each use. The
 * voice handle covers only what Play started; one-shots carry this source as their owner and are
 * reached through the owner-wide calls for pausing, stopping and updating. LateUpdate passes on
 * field changes each time it runs, so edits to volume, pitch, mute or loop reach sounds already
 * started. Disabling or destroying the component stops everything it owns.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

namespace eng {

AudioSystem::VoiceParams AudioSource::Params() const { return {volume, pitch, loop, mute}; }

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + gameObject().name + "': cannot play while disabled");
        return;
    }
    AudioSystem& audio = GetEngine().GetSystem<AudioSystem>();
    if (paused) {
        // A paused voice that is still active resumes where it was. Otherwise the pause is lifted
        // all the same and the clip starts from the beginning below.
        const bool resumable = audio.IsActive(voice);
        UnPause();
        if (resumable) return;
    }
    if (!clip) return;
    // Stops just the voice of the previous Play, so one-shots from this source keep sounding.
    audio.Stop(voice);
    voice = audio.Play(clip, outputAudioMixerGroup, Params(), this);
}

void AudioSource::Pause() {
    if (paused) return;
    paused = true;
    GetEngine().GetSystem<AudioSystem>().SetOwnerPaused(this, true);
}

void AudioSource::UnPause() {
    if (!paused) return;
    paused = false;
    GetEngine().GetSystem<AudioSystem>().SetOwnerPaused(this, false);
}

void AudioSource::Stop() {
    // Clearing the flag and the handle makes the next Play start afresh instead of resuming.
    paused = false;
    voice = {};
    // Find, not Get: stopping during shutdown must not create the system anew.
    if (AudioSystem* audio = GetEngine().FindSystem<AudioSystem>()) audio->StopOwner(this);
}

bool AudioSource::isPlaying() const {
    // A paused source reports false even while it still holds its voice.
    if (paused) return false;
    AudioSystem* audio = GetEngine().FindSystem<AudioSystem>();
    return audio && audio->IsPlaying(voice);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + gameObject().name + "': cannot play while disabled");
        return;
    }
    AudioSystem::VoiceParams p = Params();
    // A one-shot's handle is not kept, so if it looped, nothing here could end it short of
    // stopping all the source's sounds.
    p.loop = false;
    GetEngine().GetSystem<AudioSystem>().Play(std::move(oneShot), outputAudioMixerGroup, p, this, volumeScale);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::LateUpdate() {
    AudioSystem* audio = GetEngine().FindSystem<AudioSystem>();
    if (!audio) return;
    // Volume, pitch and mute go to everything this source owns, one-shots included. Loop goes to
    // the main voice alone, or a looping source would make its one-shots repeat.
    audio->UpdateOwner(this, volume, pitch, mute);
    audio->SetLoop(voice, loop);
}

} // namespace eng
