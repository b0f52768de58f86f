/*
 * Checks the path from a volume setting to the sound that is mixed. AudioMaster is a shared
 * instance loaded from a registered asset; its slots pair a volume and an on/off flag with a mixer
 * parameter in decibels. The first tests read those parameters, and the routing tests play real
 * sources through the mixer and look at the samples. Since the instance and the registration are
 * shared, the fixture resets both around its tests.
 */
#include "player/AudioMaster.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "player/AudioMasterAsset.h"
#include "player/AudioUtility.h"
#include "player/ButtonClickSoundEffect.h"
#include "player/OneShotUIAudioHandler.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using eng::AudioMixer;

namespace {

// The instance is loaded on first use and then kept, so it is released before each test, or levels
// set by an earlier one would still be there.
class AudioMasterTest : public ::testing::Test {
protected:
    void SetUp() override { AudioMaster::ReleaseInstance(); }
    void TearDown() override {
        // Some tests register another builder or none. The standard one goes back before the
        // release, so the next load finds it.
        AudioMasterAsset::Register(AudioMasterAsset::kInstanceName, &AudioMasterAsset::BuildInstance);
        AudioMaster::ReleaseInstance();
    }
    static float Param(const char* name) {
        // A value far outside the range of levels, so a parameter that could not be read is not
        // mistaken for a real one.
        float db = 999.0f;
        EXPECT_TRUE(AudioMaster::GetInstance().audioMixer->GetFloat(name, db)) << name;
        return db;
    }
};

struct DbCase {
    float volume;
    bool enabled;
    float db;
};

// The level is volume * 80 - 80 with the volume held to 0..1, so 0.25 gives 20 - 80 = -60 and 2
// gives 0. Disabled and NaN both give the lowest level, -80; a NaN must not reach the mixer.
TEST(AudioVolumeLevels, LinearVolumeMapsOntoEightyDecibels) {
    const DbCase cases[] = {
        {1.0f, true, 0.0f},    {0.5f, true, -40.0f},  {0.25f, true, -60.0f},
        {0.0f, true, -80.0f},  {2.0f, true, 0.0f},    {-1.0f, true, -80.0f},
        {0.7f, false, -80.0f}, {2.0f, false, -80.0f}, {std::numeric_limits<float>::quiet_NaN(), true, -80.0f},
    };
    for (const DbCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << (c.enabled ? " on" : " off"));
        EXPECT_FLOAT_EQ(AudioMaster::AudioVolume::ToDecibels(c.volume, c.enabled), c.db);
    }
}

struct GroupCase {
    AudioGroup group;
    const char* path;
    const char* parameter;
};
const GroupCase kGroups[] = {
    {AudioGroup::Master, "Master", "MasterVolume"},
    {AudioGroup::Music, "Master/Music", "MusicVolume"},
    {AudioGroup::Effect, "Master/Effect", "EffectVolume"},
};

// Changes one slot at a time and looks at the parameters of all three, so a slot wired to the
// wrong parameter shows up on both sides.
TEST_F(AudioMasterTest, EachSlotDrivesItsOwnParameterOnly) {
    AudioMaster& m = AudioMaster::GetInstance();
    for (const GroupCase& g : kGroups) {
        SCOPED_TRACE(g.parameter);
        ASSERT_TRUE(m.GetAudioMixerGroup(g.group));
        EXPECT_EQ(m.GetAudioMixerGroup(g.group)->Path(), g.path);
        EXPECT_FLOAT_EQ(m.GetVolume(g.group), 1.0f);
        EXPECT_TRUE(m.IsEnabled(g.group));

        m.SetVolume(g.group, 0.5f);
        EXPECT_FLOAT_EQ(m.GetVolume(g.group), 0.5f);
        EXPECT_FLOAT_EQ(Param(g.parameter), -40.0f);
        for (const GroupCase& other : kGroups) {
            if (other.group != g.group) {
                EXPECT_FLOAT_EQ(Param(other.parameter), 0.0f) << other.parameter;
            }
        }

        m.SetEnabled(g.group, false);
        EXPECT_FLOAT_EQ(Param(g.parameter), -80.0f) << "disabled is silent whatever the volume";
        // A volume set while the slot is off is kept but not heard. Enabling then uses the new
        // value: 0.75 * 80 - 80 = -20, not the -40 from before.
        m.SetVolume(g.group, 0.75f);
        EXPECT_FLOAT_EQ(Param(g.parameter), -80.0f);
        m.SetEnabled(g.group, true);
        EXPECT_FLOAT_EQ(Param(g.parameter), -20.0f) << "enabling again restores the volume's level";

        // Back to 0 dB, since the following rounds expect that of every slot they are not
        // changing.
        m.SetVolume(g.group, 1.0f);
    }
}

TEST_F(AudioMasterTest, InitializeLeavesTheAuthoredLevelsAlone) {
    int loads = 0;
    // The builder holds a reference to the local counter, and TearDown replaces it before another
    // test can load through it.
    AudioMasterAsset::Register(AudioMasterAsset::kInstanceName, [&loads] {
        ++loads;
        auto asset = AudioMasterAsset::BuildInstance();
        asset->audioMixer->SetFloat("MasterVolume", -6.0f);
        asset->audioMixer->SetFloat("MusicVolume", -12.0f);
        return asset;
    });
    AudioMaster& m = AudioMaster::GetInstance();
    EXPECT_FLOAT_EQ(Param("MasterVolume"), -6.0f);
    EXPECT_FLOAT_EQ(Param("MusicVolume"), -12.0f);
    // The slot's volume and the authored level are separate: reading gives 1 although the mixer
    // stands at -12 dB, since loading alone does not push the volumes into the mixer.
    EXPECT_FLOAT_EQ(m.GetVolume(AudioGroup::Music), 1.0f);
    EXPECT_EQ(&AudioMaster::GetInstance(), &m);
    EXPECT_EQ(loads, 1) << "loaded once, then shared";
}

// An index with no group behind it, even 100, must be harmless: reads give null, 0 or false, and
// writes leave no trace.
TEST_F(AudioMasterTest, EmptySlotsReadAsNothingAndIgnoreWrites) {
    AudioMaster& m = AudioMaster::GetInstance();
    for (int slot : {3, 4, 5, 6, 100}) {
        SCOPED_TRACE(slot);
        const auto g = static_cast<AudioGroup>(slot);
        EXPECT_FALSE(m.GetAudioMixerGroup(g));
        EXPECT_FLOAT_EQ(m.GetVolume(g), 0.0f);
        EXPECT_FALSE(m.IsEnabled(g));
        m.SetVolume(g, 0.5f);
        m.SetEnabled(g, true);
        EXPECT_FALSE(m.IsEnabled(g));
    }
}

TEST_F(AudioMasterTest, MissingAssetIsLoggedAndLeavesASilentStandIn) {
    AudioMasterAsset::Register(AudioMasterAsset::kInstanceName, nullptr);
    // Capturing starts before GetInstance, because the message is logged while the asset is being
    // loaded.
    eng::LogCapture log;
    // GetInstance returns a reference, so even a failed load has to yield an object. It has no
    // mixer and no groups, and callers need no check of their own.
    AudioMaster& m = AudioMaster::GetInstance();
    EXPECT_EQ(log.Count("no asset \"AudioMasterInstance\""), 1);
    EXPECT_FALSE(m.audioMixer);
    EXPECT_FALSE(m.GetAudioMixerGroup(AudioGroup::Music));
    m.SetVolume(AudioGroup::Music, 0.0f);
    EXPECT_FLOAT_EQ(m.GetVolume(AudioGroup::Music), 0.0f);
}

// Sources routed through the shared asset, mixed by pulling blocks.
class AudioRoutingTest : public AudioMasterTest {
protected:
    void SetUp() override {
        AudioMasterTest::SetUp();
        audio = &engine.GetSystem<eng::AudioSystem>();
        // Nothing is played aloud; the tests ask for each block themselves and so know exactly how
        // many frames have passed.
        audio->SetBackend(std::make_unique<eng::NullAudioBackend>(48000, false));
    }
    // Makes a source with one second of a constant sample value, routed to the group. With
    // constant clips the output is simply the sum of the audible levels, whatever the position in
    // the clip. Automatic playing is off, so a test chooses when to start.
    eng::AudioSource* Source(float level, AudioGroup group) {
        auto clip = eng::AudioClip::Create("dc", 48000, 1, 48000);
        std::fill(clip->MutableData(), clip->MutableData() + clip->Samples(), level);
        auto* s = eng::GameObject::Create("src")->AddComponent<eng::AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        AudioUtility::SetAudioGroup(*s, group);
        return s;
    }
    // Mixes the next block and returns the left sample of its last frame; the buffer holds left
    // and right in turn. Each call moves playback on by that many frames. There must be at least
    // one, or the index wraps below zero.
    float PullLast(size_t frames) {
        std::vector<float> buf(frames * 2);
        audio->Render(buf.data(), frames);
        return buf[frames * 2 - 2];
    }
    eng::Engine engine;
    eng::AudioSystem* audio = nullptr;
};

TEST_F(AudioRoutingTest, MusicVolumeZeroSilencesMusicButNotEffects) {
    eng::AudioSource* music = Source(0.25f, AudioGroup::Music);
    eng::AudioSource* effect = Source(0.125f, AudioGroup::Effect);
    EXPECT_EQ(music->outputAudioMixerGroup, AudioMaster::GetInstance().GetAudioMixerGroup(AudioGroup::Music));
    music->Play();
    effect->Play();
    // 0.25 + 0.125. The two levels differ, so each sum tells which of the sources is heard.
    EXPECT_FLOAT_EQ(PullLast(256), 0.375f);
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.0f);
    // Volume 0 has to be real silence: taken literally, -80 dB would leave 0.25 * 0.0001 in the
    // sum, too much for this comparison.
    EXPECT_FLOAT_EQ(PullLast(256), 0.125f);
    AudioMaster::GetInstance().SetVolume(AudioGroup::Effect, 0.0f);
    EXPECT_FLOAT_EQ(PullLast(256), 0.0f);
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 1.0f);
    EXPECT_FLOAT_EQ(PullLast(256), 0.25f);
    AudioMaster::GetInstance().SetVolume(AudioGroup::Master, 0.0f);
    EXPECT_FLOAT_EQ(PullLast(256), 0.0f) << "the master carries both";
}

// The rendered file a person would listen to: with the music option's volume
// at 0 the music is gone from both channels while an effect still sounds.
TEST_F(AudioRoutingTest, RenderedMixHasNoMusicAtVolumeZeroButKeepsTheEffect) {
    eng::AudioSource* music = Source(0.0f, AudioGroup::Music);
    eng::AudioSource* effect = Source(0.0f, AudioGroup::Effect);
    // Overwrites the silent clips with tones. The effect sounds for the first 12000 frames, a
    // quarter of a second, and the rest of the file is then left for finding traces of the music.
    for (size_t i = 0; i < 48000; ++i) {
        music->clip->MutableData()[i] = 0.3f * std::sin(static_cast<float>(i) * 0.0288f); // ~220 Hz
        effect->clip->MutableData()[i] = i < 12000 ? 0.4f * std::sin(static_cast<float>(i) * 0.1152f) : 0.0f;
    }
    // Looping keeps the music going past its one-second clip, so it is still there for the second
    // render below.
    music->loop = true;
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.0f);
    music->Play();
    effect->Play();
    const std::string path = ::testing::TempDir() + "music_off_mix.wav";
    ASSERT_TRUE(audio->RenderToWav(path, 1.0f));
    eng::WavFile wav;
    ASSERT_TRUE(eng::WavFile::Load(path, wav));
    ASSERT_EQ(wav.channels, 2);
    // Takes a range in frames and picks one channel out of the interleaved samples. It refers to
    // wav itself, so after the file is loaded again it measures the new one.
    auto rms = [&](int channel, size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i) sum += std::pow(wav.samples[2 * i + static_cast<size_t>(channel)], 2.0);
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        // A sine of height 0.4 has an RMS of 0.4 / sqrt(2) = 0.28.
        EXPECT_GT(rms(ch, 0, 12000), 0.25) << "the effect (RMS 0.28)";
        EXPECT_EQ(rms(ch, 12000, 48000), 0.0) << "no trace of the music";
    }
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 1.0f);
    // Playback goes on where the first render stopped. The effect's one-second clip has run out by
    // then, so this file holds the music alone.
    ASSERT_TRUE(audio->RenderToWav(path, 0.5f));
    ASSERT_TRUE(eng::WavFile::Load(path, wav));
    EXPECT_NEAR(rms(0, 6000, 24000), 0.3 / std::sqrt(2.0), 0.01) << "and back when the option is on";
}

TEST_F(AudioRoutingTest, ButtonClicksPlayThroughTheCurrentHandlerAndOverlap) {
    eng::AudioSource* ui = Source(0.0f, AudioGroup::Effect);
    auto* first = ui->gameObject().AddComponent<OneShotUIAudioHandler>();
    // The source's own clip is silent, so whatever is heard later comes from the clicks.
    first->audioSource = ui;
    EXPECT_EQ(OneShotUIAudioHandler::current.Get(), first);
    eng::AudioSource* ui2 = Source(0.0f, AudioGroup::Effect);
    auto* handler = ui2->gameObject().AddComponent<OneShotUIAudioHandler>();
    handler->audioSource = ui2;
    EXPECT_EQ(OneShotUIAudioHandler::current.Get(), handler) << "the newest handler is current";

    auto click = eng::AudioClip::Create("click", 1000, 1, 48000);
    std::fill(click->MutableData(), click->MutableData() + 1000, 0.25f);
    auto* button = eng::GameObject::Create("button")->AddComponent<ButtonClickSoundEffect>();
    button->clip = click;
    button->OnPointerClick();
    EXPECT_EQ(ui2->clip, click);
    PullLast(500);
    button->OnPointerClick(); // the first is still sounding
    // The first click is in its 501st frame of 1000 and the second in its first, so 0.25 + 0.25 =
    // 0.5. After 600 more frames the first has ended and only the second is left. A handler that
    // restarted its source would give 0.25 here.
    EXPECT_FLOAT_EQ(PullLast(1), 0.5f);
    EXPECT_FLOAT_EQ(PullLast(600), 0.25f);

    engine.DestroyImmediate(&ui2->gameObject());
    // The older handler still exists but does not become current again.
    EXPECT_FALSE(OneShotUIAudioHandler::current);
    // At most 399 frames of the second click remain, so this plays them out, and a voice counted
    // below could only come from the last click.
    PullLast(1000);
    button->OnPointerClick(); // no handler: nothing, and no crash
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

} // namespace
