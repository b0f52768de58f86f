/*
 * Awake makes the newest handler the shared one; a click without a live source or a clip is
 * silently dropped.
 */
#include "player/OneShotUIAudioHandler.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

void OneShotUIAudioHandler::Awake() { current = this; }

void OneShotUIAudioHandler::PlayButtonClick(std::shared_ptr<eng::AudioClip> clip) {
    eng::AudioSource* source = audioSource.Get();
    if (!source || !clip) return;
    source->clip = clip;
    source->PlayOneShot(std::move(clip));
}
