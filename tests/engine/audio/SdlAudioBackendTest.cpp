/*
 * Runs the SDL audio backend in three situations: a driver name that cannot be used, a device
 * thread pulling blocks by itself, and a main thread that keeps changing voices during playback.
 * The fixture brackets each test by saving SDL_AUDIODRIVER and putting it back, since the
 * environment is shared by the whole process. Where a test depends on the device thread it polls
 * against a ten second deadline, so a device that never runs fails an expectation instead of
 * hanging the binary.
 */
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioRenderer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace eng;

namespace {

// Restores the process's driver choice after a test changes it.
class SdlDriverEnv : public ::testing::Test {
protected:
    // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
    // keeps an unset variable apart from one set to an empty string.
    void SetUp() override {
        const char* v = std::getenv("SDL_AUDIODRIVER");
        saved = v ? v : "";
        hadValue = v != nullptr;
    }
    void TearDown() override {
        if (hadValue) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
        // The reset takes the hint's value from the environment, so it has to come after the
        // variable has been restored.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    std::string saved;
    bool hadValue = false;
};

TEST_F(SdlDriverEnv, UnusableDriverFallsBackToDummyWithOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Declared before the backend, so it is destroyed after the backend that mixes through it.
    AudioRenderer renderer;
    SdlAudioBackend backend(44100);
    LogCapture log;
    ASSERT_TRUE(backend.Start(renderer));
    EXPECT_TRUE(backend.UsedFallback());
    EXPECT_EQ(backend.DriverName(), "dummy");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("using SDL's dummy audio driver"), std::string::npos);
    // Compares the two reported rates and not the requested 44100, because the device decides
    // which rate it opens with.
    EXPECT_EQ(renderer.SampleRate(), backend.SampleRate());
    backend.Stop();
}

TEST_F(SdlDriverEnv, DeviceThreadPullsBlocksAndOfflineRenderCanInterleave) {
    Engine engine;
    AudioSystem& audio = engine.GetSystem<AudioSystem>();
    ASSERT_TRUE(audio.SetBackend(std::make_unique<SdlAudioBackend>()));
    EXPECT_TRUE(audio.Backend().IsRealtime());
    // The dummy driver consumes at the pace of real time; wait for a block.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio.Renderer().FramesRendered() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(audio.Renderer().FramesRendered(), 0u);
    // The main thread may mix too while it holds the device out.
    std::vector<float> block(256);
    // 128 stereo frames fill the 256 floats. The engine has no sources, so the mix must be
    // silence.
    audio.Render(block.data(), 128);
    for (float v : block) EXPECT_EQ(v, 0.0f);
}

// The hand-off under load: the main thread starts, pauses, re-levels and
// stops sounds while the device thread mixes them (run under TSan too).
TEST_F(SdlDriverEnv, MainThreadDrivesVoicesWhileTheDeviceMixes) {
    Engine engine;
    AudioSystem& audio = engine.GetSystem<AudioSystem>();
    ASSERT_TRUE(audio.SetBackend(std::make_unique<SdlAudioBackend>(48000, 256)));
    auto mixer = AudioMixer::Create("m");
    auto group = mixer->AddGroup("Fx");
    mixer->ExposeVolume("Fx", group);
    auto clip = AudioClip::Create("c", 2400, 1, 48000);
    // A 480 Hz square wave: 50 samples up and 50 down at 48000 Hz, lasting 50 ms. It is written
    // before any Play, while no voice can be reading the samples.
    for (size_t i = 0; i < clip->Samples(); ++i) clip->MutableData()[i] = (i % 100 < 50) ? 0.1f : -0.1f;
    // Watches the clip without owning it, so it expires only when the source, the test and the
    // voices have all let go.
    std::weak_ptr<AudioClip> weak = clip;

    GameObject* go = GameObject::Create("src");
    auto* src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->clip = clip;
    src->outputAudioMixerGroup = group;
    src->loop = true;
    // Five actions take turns. Stop comes only where i % 5 is 4 and i also divides by 3, as at 9,
    // 24 and 39, so other rounds call Play again without a stop in between.
    for (int i = 0; i < 400; ++i) {
        switch (i % 5) {
        case 0: src->Play(); break;
        case 1: src->PlayOneShot(clip, 0.5f); break;
        case 2: src->Pause(); break;
        case 3:
            src->UnPause();
            mixer->SetFloat("Fx", -static_cast<float>(i % 40));
            break;
        default:
            if (i % 3 == 0) src->Stop();
            break;
        }
        src->volume = static_cast<float>(i % 10) / 10.0f;
        engine.Frame(0.016f);
        // A block of 256 frames lasts about 5.3 ms at 48000 Hz, so several of these short turns
        // can fall within one block.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // The source and the test drop their references here, which leaves voices as the remaining
    // owners the loop below waits for.
    src->Stop();
    src->clip.reset();
    clip.reset();
    // Voices come back once the device thread has seen the stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((audio.ActiveVoiceCount() > 0 || !weak.expired()) && std::chrono::steady_clock::now() < deadline) {
        engine.Frame(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(audio.ActiveVoiceCount(), 0);
    EXPECT_TRUE(weak.expired()) << "every voice handed its clip back";
}

} // namespace
