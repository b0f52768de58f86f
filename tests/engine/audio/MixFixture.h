#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/scene/Engine.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace audiotest {

using namespace eng;

// The game's mixer layout, as an editor would author it.
struct Layout {
    std::shared_ptr<AudioMixer> mixer = AudioMixer::Create("Main");
    std::shared_ptr<AudioMixerGroup> music = mixer->AddGroup("Music");
    std::shared_ptr<AudioMixerGroup> effect = mixer->AddGroup("Effect");
    Layout() {
        mixer->ExposeVolume("MasterVolume", mixer->Master());
        mixer->ExposeVolume("MusicVolume", music);
        mixer->ExposeVolume("EffectVolume", effect);
    }
};

// Sources on a silent-backend engine, mixed by pulling blocks directly.
class MixFixture : public ::testing::Test {
protected:
    void SetUp() override {
        audio = &engine.GetSystem<AudioSystem>();
        audio->SetBackend(std::make_unique<NullAudioBackend>(48000, false));
    }

    // A constant clip: every sample is `value`.
    static std::shared_ptr<AudioClip> Dc(float value, size_t frames) {
        auto clip = AudioClip::Create("dc", frames, 1, 48000);
        std::vector<float> d(frames, value);
        clip->SetData(d.data(), d.size(), 0);
        return clip;
    }

    AudioSource* Source(std::shared_ptr<AudioClip> clip, std::shared_ptr<AudioMixerGroup> group = nullptr) {
        GameObject* go = GameObject::Create("source");
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        s->outputAudioMixerGroup = std::move(group);
        return s;
    }

    // Renders n frames and returns the left channel.
    std::vector<float> Pull(size_t n) {
        std::vector<float> buf(n * 2);
        audio->Render(buf.data(), n);
        std::vector<float> left(n);
        for (size_t i = 0; i < n; ++i) left[i] = buf[2 * i];
        return left;
    }

    // Lets every fade (stop, pause, level change) run its course.
    void Settle() { Pull(AudioRenderer::kRampFrames); }

    static constexpr size_t kRamp = AudioRenderer::kRampFrames;
    Engine engine;
    AudioSystem* audio = nullptr;
};

} // namespace audiotest
