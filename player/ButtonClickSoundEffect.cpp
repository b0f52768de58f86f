/*
 * Forwards a button click to the current sound handler, looked up anew on each click.
 */
#include "player/ButtonClickSoundEffect.h"
#include "engine/audio/AudioClip.h"
#include "player/OneShotUIAudioHandler.h"

void ButtonClickSoundEffect::OnPointerClick() {
    if (OneShotUIAudioHandler* handler = OneShotUIAudioHandler::current.Get()) handler->PlayButtonClick(clip);
}
