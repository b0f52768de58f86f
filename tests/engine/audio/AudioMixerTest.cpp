/*
 * Tests the mixer's decibel conversion, its tree of groups, its exposed volume parameters and
 * their effect on rendered sound. Layout supplies a mixer with Music and Effect groups under
 * Master, and the parameters MasterVolume, MusicVolume and EffectVolume. The MixFixture tests play
 * constant-level clips, so each output sample directly shows the gain applied to it.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "tests/engine/audio/MixFixture.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace eng;
using namespace audiotest;

namespace {

struct DbCase {
    float db;
    float gain;
};

TEST(AudioMixerDecibels, ConvertsToLinearGainWithSilenceAndCeiling) {
    // Gain is 10^(dB / 20), so -20 dB gives 0.1 and 20 dB gives 10. From -80 dB down the result is
    // exactly 0, while -79.9 dB is still a small gain; 35 dB is held at 10, and NaN becomes
    // silence.
    const DbCase cases[] = {
        {0.0f, 1.0f},         {-6.0206f, 0.5f},
        {-20.0f, 0.1f},       {-40.0f, 0.01f},
        {-79.9f, 1.0116e-4f}, {-80.0f, 0.0f},
        {-120.0f, 0.0f},      {20.0f, 10.0f},
        {35.0f, 10.0f},       {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const DbCase& c : cases) {
        SCOPED_TRACE(c.db);
        // The tolerance is 0.1 percent of the gain, plus a tiny constant so that the cases
        // expecting 0 have some room too.
        EXPECT_NEAR(AudioMixer::DecibelsToLinear(c.db), c.gain, c.gain * 1e-3f + 1e-9f);
    }
    EXPECT_FLOAT_EQ(AudioMixer::LinearToDecibels(0.0f), -80.0f);
    // Zero and negative gains have no usable logarithm and give the -80 dB floor.
    EXPECT_FLOAT_EQ(AudioMixer::LinearToDecibels(-1.0f), -80.0f);
    EXPECT_NEAR(AudioMixer::LinearToDecibels(0.5f), -6.0206f, 1e-3f);
}

TEST(AudioMixerGroups, PathsAndLookupByPath) {
    Layout l;
    EXPECT_EQ(l.music->Path(), "Master/Music");
    EXPECT_EQ(l.music->Parent(), l.mixer->Master().get());
    auto nested = l.mixer->AddGroup("Ui", l.effect);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Path(), "Master/Effect/Ui");

    struct Lookup {
        const char* path;
        std::vector<const AudioMixerGroup*> found;
    };
    // A query matches whole path segments at the end of a path: Music finds Master/Music, but usic
    // finds nothing. An empty query matches no group.
    const Lookup lookups[] = {
        {"Master/Music", {l.music.get()}},
        {"Music", {l.music.get()}},
        {"Master", {l.mixer->Master().get()}},
        {"Effect/Ui", {nested.get()}},
        {"usic", {}},
        {"Master/Nothing", {}},
        {"", {}},
    };
    for (const Lookup& q : lookups) {
        SCOPED_TRACE(q.path);
        std::vector<const AudioMixerGroup*> got;
        for (auto& g : l.mixer->FindMatchingGroups(q.path)) got.push_back(g.get());
        EXPECT_EQ(got, q.found);
    }

    LogCapture log;
    // The slash separates path segments, so a name containing one is refused.
    EXPECT_FALSE(l.mixer->AddGroup("a/b"));
    auto other = AudioMixer::Create("Other");
    // A parent has to belong to the same mixer as the new group.
    EXPECT_FALSE(l.mixer->AddGroup("Foreign", other->Master()));
    EXPECT_FALSE(l.mixer->ExposeVolume("MusicVolume", l.effect)) << "a parameter name is taken once";
}

TEST(AudioMixerGroups, GroupsKeepTheirMixerAlive) {
    std::shared_ptr<AudioMixerGroup> music;
    {
        // The Layout goes out of scope here, which leaves the group as the only handle the test
        // holds on the mixer.
        Layout l;
        music = l.music;
    }
    EXPECT_EQ(music->Mixer().Name(), "Main");
    EXPECT_TRUE(music->Mixer().SetFloat("MusicVolume", -6.0f));
}

TEST(AudioMixerParameters, SetGetClearAndUnknownNames) {
    Layout l;
    // Starts at a value other than the expected 0, so a GetFloat that succeeds without writing is
    // noticed.
    float db = 1.0f;
    ASSERT_TRUE(l.mixer->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, 0.0f);
    EXPECT_TRUE(l.mixer->SetFloat("MusicVolume", -12.5f));
    ASSERT_TRUE(l.mixer->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -12.5f);
    // Values under the floor are stored as -80, not as given, and the group's gain is then exactly
    // 0.
    EXPECT_TRUE(l.mixer->SetFloat("MusicVolume", -300.0f));
    l.mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, -80.0f);
    EXPECT_FLOAT_EQ(l.music->Gain(), 0.0f);
    // Clearing drops the value set at run time and brings back the authored 0 dB, hence a gain of
    // 1.
    EXPECT_TRUE(l.mixer->ClearFloat("MusicVolume"));
    l.mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, 0.0f);
    EXPECT_FLOAT_EQ(l.music->Gain(), 1.0f);

    LogCapture log;
    EXPECT_FALSE(l.mixer->SetFloat("musicvolume", -10.0f)) << "names are exact";
    EXPECT_EQ(log.Count("no exposed parameter 'musicvolume'"), 1);
    EXPECT_FALSE(l.mixer->GetFloat("Nope", db));
}

struct GainCase {
    const char* what;
    float masterDb, musicDb, effectDb;
    float musicGain; // expected gain of a source on Master/Music
};

TEST_F(MixFixture, GroupGainsMultiplyDownTheTreeAndApplyAtOnce) {
    Layout l;
    AudioSource* s = Source(Dc(0.8f, 48000), l.music);
    s->Play();
    Settle();
    const GainCase cases[] = {
        {"authored", 0.0f, 0.0f, 0.0f, 1.0f},
        {"music half", 0.0f, -6.0206f, 0.0f, 0.5f},
        {"master and music half", -6.0206f, -6.0206f, 0.0f, 0.25f},
        {"effect does not touch music", 0.0f, 0.0f, -80.0f, 1.0f},
        {"music silent", 0.0f, -80.0f, 0.0f, 0.0f},
        {"master silent", -80.0f, 0.0f, 0.0f, 0.0f},
        {"music boosted", 0.0f, 6.0206f, 0.0f, 2.0f},
        {"back to authored", 0.0f, 0.0f, 0.0f, 1.0f},
    };
    // Two levels are tracked because clamping hides part of a ramp. Boosted music is 0.8 * 2 = 1.6
    // in the mix but is heard as 1.0, so the ramp back to 0.8 starts from 1.6.
    float before = 0.8f, beforeUnclamped = 0.8f;
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All three parameters are set in every case so that none inherits a level from the case
        // before. No engine frame runs before the Pull: mixer changes reach the output without
        // one.
        l.mixer->SetFloat("MasterVolume", c.masterDb);
        l.mixer->SetFloat("MusicVolume", c.musicDb);
        l.mixer->SetFloat("EffectVolume", c.effectDb);
        // The very next block moves to the new level: a straight ramp with no
        // step, there by the end of the ramp and steady after.
        const float after = std::min(1.0f, 0.8f * c.musicGain); // the output is clamped to full scale
        const std::vector<float> out = Pull(kRamp + 64);
        const float stepLimit = std::fabs(0.8f * c.musicGain - beforeUnclamped) / static_cast<float>(kRamp) + 1e-5f;
        float previous = before;
        for (size_t i = 0; i < kRamp; ++i) {
            ASSERT_LE(std::fabs(out[i] - previous), stepLimit) << i;
            previous = out[i];
        }
        // The last sample of the ramp is already at the target, so the steady part starts at kRamp
        // - 1.
        for (size_t i = kRamp - 1; i < out.size(); ++i) ASSERT_NEAR(out[i], after, 1e-5f) << i;
        before = after;
        beforeUnclamped = 0.8f * c.musicGain;
    }
}

TEST_F(MixFixture, SilentGroupStillAdvancesItsSounds) {
    Layout l;
    l.mixer->SetFloat("MusicVolume", -80.0f);
    // The clip has 480 frames: after 240 it is still playing, and after 720 it must have ended
    // although nothing was audible.
    AudioSource* s = Source(Dc(0.5f, 480), l.music);
    s->Play();
    Pull(240);
    EXPECT_TRUE(s->isPlaying());
    Pull(480);
    EXPECT_FALSE(s->isPlaying()) << "a muted group must not hold sounds forever";
    l.mixer->SetFloat("MusicVolume", 0.0f);
    // Silence after unmuting shows that the sound really ran out and was not waiting for the group
    // to open.
    EXPECT_EQ(Pull(16).front(), 0.0f);
}

} // namespace
