#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AudioMaster;

// The AudioMaster data assets built into the application, looked up by name
// as resources would be. "AudioMasterInstance" is there from the start: the
// game's mixer with "Master", "Master/Music" and "Master/Effect", exposing
// "MasterVolume", "MusicVolume" and "EffectVolume", all authored at 0 dB.
class AudioMasterAsset {
public:
    static constexpr const char* kInstanceName = "AudioMasterInstance";
    using Factory = std::function<std::unique_ptr<AudioMaster>()>;

    // A fresh copy of the named asset, nullptr when there is none.
    static std::unique_ptr<AudioMaster> Load(std::string_view name);
    // Adds or replaces an asset (an empty factory removes it).
    static void Register(std::string name, Factory factory);
    // What "AudioMasterInstance" holds.
    static std::unique_ptr<AudioMaster> BuildInstance();
};
