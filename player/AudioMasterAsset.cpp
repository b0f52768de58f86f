/*
 * Maps asset names to factories, so each Load builds a new AudioMaster instead of sharing one. The
 * table starts with the built-in instance, and Register affects only later Loads.
 */
#include "player/AudioMasterAsset.h"
#include "engine/audio/AudioMixer.h"
#include "player/AudioMaster.h"
#include <map>

namespace {

std::map<std::string, AudioMasterAsset::Factory, std::less<>>& Assets() {
    // Created on first use, so it exists whichever of Load and Register comes first.
    static std::map<std::string, AudioMasterAsset::Factory, std::less<>> assets{
        {AudioMasterAsset::kInstanceName, &AudioMasterAsset::BuildInstance}};
    return assets;
}

} // namespace

std::unique_ptr<AudioMaster> AudioMasterAsset::Load(std::string_view name) {
    auto& assets = Assets();
    auto it = assets.find(name);
    return it != assets.end() && it->second ? it->second() : nullptr;
}

void AudioMasterAsset::Register(std::string name, Factory factory) {
    if (factory) Assets()[std::move(name)] = std::move(factory);
    else Assets().erase(name);
}

std::unique_ptr<AudioMaster> AudioMasterAsset::BuildInstance() {
    auto mixer = eng::AudioMixer::Create("GameMixer");
    auto music = mixer->AddGroup("Music");
    auto effect = mixer->AddGroup("Effect");
    // These parameter names must match the ones AudioMaster::Initialize gives its volumes, or
    // setting a volume would address a parameter that was never exposed here.
    mixer->ExposeVolume("MasterVolume", mixer->Master());
    mixer->ExposeVolume("MusicVolume", music);
    mixer->ExposeVolume("EffectVolume", effect);
    auto asset = std::make_unique<AudioMaster>();
    asset->audioMixer = std::move(mixer);
    return asset;
}
