/*
 * Copies three flags between memory and the preference store: Initialize loads them once, Save
 * writes them all, and Reset lets the next Initialize load again.
 */
#include "player/OptionSettings.h"
#include "engine/store/PreferenceStore.h"

void OptionSettings::Initialize() {
    if (initialized) return;
    initialized = true;
    musicEnabled = eng::PreferenceStore::GetInt(kMusicKey, 1) == 1;
    soundEnabled = eng::PreferenceStore::GetInt(kSoundKey, 1) == 1;
    vibrateEnabled = eng::PreferenceStore::GetInt(kVibrateKey, 1) == 1;
}

// Call after Initialize, or the in-memory defaults overwrite the stored choices.
void OptionSettings::Save() {
    eng::PreferenceStore::SetInt(kMusicKey, musicEnabled ? 1 : 0);
    eng::PreferenceStore::SetInt(kSoundKey, soundEnabled ? 1 : 0);
    eng::PreferenceStore::SetInt(kVibrateKey, vibrateEnabled ? 1 : 0);
}

void OptionSettings::Reset() {
    initialized = false;
    soundEnabled = musicEnabled = vibrateEnabled = true;
}
