/*
 * Sets a sound source's output to a mixer group, loading the shared AudioMaster if needed.
 */
#include "player/AudioUtility.h"
#include "engine/audio/AudioSource.h"
#include "player/AudioMaster.h"

void AudioUtility::SetAudioGroup(eng::AudioSource& sfx, AudioGroup group) {
    sfx.outputAudioMixerGroup = AudioMaster::GetInstance().GetAudioMixerGroup(group);
}
