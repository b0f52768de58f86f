/*
 * Loads the player record and the options at start-up, sets the mixer from them, and writes both
 * back on pause and quit. Both of those events go through SaveData to SaveProgress, which other
 * code can also call directly.
 */
#include "player/SerializeEventHandler.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceStore.h"
#include "player/AudioMaster.h"
#include "player/OptionSettings.h"
#include "player/UserData.h"
#include "player/Vibration.h"

void SerializeEventHandler::Awake() {
    eng::Engine& engine = GetEngine();
    if (engine.FindObjectOfType<SerializeEventHandler>() != this) {
        eng::Log::Info("Duplicate Singleton: Destroy " + gameObject().name);
        engine.DestroyImmediate(&gameObject());
        // This component's object has just been destroyed, so nothing after that call may touch
        // it.
        return;
    }
    UserData::Load(false);
    // Must precede the volumes below, which are taken from these options.
    OptionSettings::Initialize();
    AudioMaster& audio = AudioMaster::GetInstance();
    audio.SetVolume(AudioGroup::Music, OptionSettings::musicEnabled ? 1.0f : 0.0f);
    audio.SetVolume(AudioGroup::Effect, OptionSettings::soundEnabled ? 1.0f : 0.0f);
    if (dontDestroyOnLoad) gameObject().DontDestroyOnLoad();
}

void SerializeEventHandler::OnApplicationPause(bool paused) {
    if (!paused) return;
    SaveData();
    if (Vibration::IsInitialized()) Vibration::Cancel();
}

void SerializeEventHandler::OnApplicationQuit() { SaveData(); }

void SerializeEventHandler::SaveProgress() {
    OptionSettings::Initialize();
    OptionSettings::Save();
    UserData::Save();
    // Comes last so that the flush covers what the two saves before it wrote.
    eng::PreferenceStore::Save();
}
