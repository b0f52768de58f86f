/*
 * Tests offline rendering to WAV files, the fallback when an audio backend fails to start, and the
 * synth helpers for loops and levels. The render test plays music and an effect through separate
 * mixer groups, writes a file, loads it back and measures loudness over time windows. The synth
 * tests compare sample values directly and need no audio system.
 */
#include "engine/audio/AudioSynth.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "tests/engine/audio/MixFixture.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace eng;
using namespace audiotest;

namespace {

std::shared_ptr<AudioClip> Sine(float hz, float amplitude, float seconds, int channels = 1) {
    // Clips are made at 48 kHz, so 0.25 s gives 12000 frames. Every channel gets the same samples.
    const size_t frames = static_cast<size_t>(seconds * 48000.0f);
    auto clip = AudioClip::Create("sine", frames, channels, 48000);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            clip->MutableData()[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                amplitude * std::sin(2.0f * Mathf::PI * hz * static_cast<float>(i) / 48000.0f);
    return clip;
}

// RMS of one channel of an interleaved stereo file over [from, to) seconds.
float Rms(const WavFile& wav, int channel, float from, float to) {
    const size_t a = static_cast<size_t>(from * static_cast<float>(wav.sampleRate));
    // The window is cut at the end of the file so that a late end time cannot read past the
    // samples.
    const size_t b = std::min(wav.Frames(), static_cast<size_t>(to * static_cast<float>(wav.sampleRate)));
    // Summed in double, since tens of thousands of small squares would lose precision in a float.
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) {
        const double s = wav.samples[i * 2 + static_cast<size_t>(channel)];
        sum += s * s;
    }
    // An empty or reversed window gives 0 instead of a division by zero.
    return b > a ? static_cast<float>(std::sqrt(sum / static_cast<double>(b - a))) : 0.0f;
}

struct RenderCase {
    const char* what;
    float musicDb;
    bool musicHeard;
};

class AudioRenderTest : public MixFixture, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(AudioRenderTest, MusicGroupLevelDecidesWhileTheEffectStillSounds) {
    const RenderCase& c = GetParam();
    Layout l;
    AudioSource* music = Source(Sine(220.0f, 0.4f, 1.0f), l.music);
    // The clip lasts 1 s and the render 1.5 s, so the music has to loop to be heard at the end.
    music->loop = true;
    AudioSource* effect = Source(Sine(880.0f, 0.5f, 0.25f), l.effect);
    l.mixer->SetFloat("MusicVolume", c.musicDb);
    music->Play();
    effect->Play();

    // The level is part of the name, giving render_0.wav and render_80.wav, so the two cases do
    // not overwrite each other's file.
    const std::string path = ::testing::TempDir() + "render_" + std::to_string(static_cast<int>(-c.musicDb)) + ".wav";
    ASSERT_TRUE(audio->RenderToWav(path, 1.5f));
    WavFile wav;
    ASSERT_TRUE(WavFile::Load(path, wav));
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.sampleRate, 48000);
    // 1.5 s at 48000 frames per second.
    ASSERT_EQ(wav.Frames(), 72000u);

    // The early threshold of 0.3 lies above the music's own RMS of 0.4 / sqrt(2) = 0.283, so music
    // alone cannot pass it; the effect has to sound in both cases.
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        // 0 .. 0.25 s: the effect (RMS 0.35) over the music, if any.
        EXPECT_GT(Rms(wav, ch, 0.0f, 0.25f), 0.3f);
        // 0.5 .. 1.5 s: the music alone (RMS 0.28 when heard); the loop
        // carries it past the clip's end at 1 s.
        const float later = Rms(wav, ch, 0.5f, 1.5f);
        if (c.musicHeard) EXPECT_NEAR(later, 0.4f / std::sqrt(2.0f), 0.01f);
        else EXPECT_EQ(later, 0.0f);
    }
    EXPECT_FALSE(effect->isPlaying()) << "render time counts as play time";
    EXPECT_TRUE(music->isPlaying());
}

// Test names may hold only letters, digits and underscores, so the suffix is built from musicHeard
// and not from the text in what.
INSTANTIATE_TEST_SUITE_P(MusicLevels, AudioRenderTest,
                         ::testing::Values(RenderCase{"music at full volume", 0.0f, true},
                                           RenderCase{"music option off", -80.0f, false}),
                         [](const auto& info) { return info.param.musicHeard ? "Heard" : "Silent"; });

TEST_F(MixFixture, RenderToWavRefusesBadLengths) {
    LogCapture log;
    EXPECT_FALSE(audio->RenderToWav(::testing::TempDir() + "x.wav", 0.0f));
    // NaN compares false with everything, so a plain test for lengths of zero or less would let it
    // through.
    EXPECT_FALSE(audio->RenderToWav(::testing::TempDir() + "x.wav", std::nanf("")));
    EXPECT_EQ(log.Count("RenderToWav"), 2);
}

// A backend whose Start always reports failure, used to force the fallback path.
class RefusingBackend final : public AudioBackend {
public:
    const char* Name() const override { return "refusing"; }
    bool Start(AudioRenderer&) override { return false; }
    void Stop() override {}
    int SampleRate() const override { return 44100; }
    bool IsRealtime() const override { return true; }
};

TEST_F(MixFixture, ABackendThatCannotStartLeavesSoundsRunningSilently) {
    AudioSource* s = Source(Dc(0.5f, 4800)); // 0.1 s
    s->Play();
    LogCapture log;
    // The switch reports failure but still leaves a working backend, the null one, in place.
    EXPECT_FALSE(audio->SetBackend(std::make_unique<RefusingBackend>()));
    EXPECT_EQ(log.Count("backend 'refusing' did not start"), 1);
    EXPECT_STREQ(audio->Backend().Name(), "null");
    EXPECT_TRUE(s->isPlaying()) << "the sound carries on through the switch";
    // Ten frames of 0.016 s make 0.16 s, longer than the 0.1 s clip, so it must end with no Pull
    // at all.
    for (int i = 0; i < 10; ++i) engine.Frame(0.016f);
    EXPECT_FALSE(s->isPlaying()) << "and still ends in time";
}

TEST(AudioSynthLoop, CrossfadedLoopRunsOnIntoItsStart) {
    // A noise-like source: the seam of a plain cut would jump.
    const size_t frames = 4800, fade = 480;
    std::vector<float> src(frames);
    uint32_t x = 12345;
    for (float& s : src) {
        // Unsigned overflow wraps by definition, so the sequence is the same on every run.
        x = x * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them to the
        // range from -1 up to just under 1.
        s = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    }
    auto clip = AudioSynth::MakeSeamlessLoop("loop", src.data(), frames, 1, 48000, fade);
    ASSERT_TRUE(clip);
    const size_t n = clip->Samples();
    // The fade is taken out of the length: 4800 - 480 = 4320. The loop's last sample is src[4319]
    // and its first is close to src[4320], so the wrap continues the source.
    ASSERT_EQ(n, frames - fade);
    const float* d = clip->Data();
    // Past the loop's end comes what followed in the source...
    EXPECT_NEAR(d[0], src[n], 0.01f);
    // ...and the crossfade hands back to the source by its end.
    EXPECT_NEAR(d[fade - 1], src[fade - 1], 0.01f);
    for (size_t i = fade; i < n; ++i) ASSERT_EQ(d[i], src[i]);
    // A fade as long as the source would leave a loop of no frames, so no clip is returned.
    EXPECT_FALSE(AudioSynth::MakeSeamlessLoop("none", src.data(), 100, 1, 48000, 100));
}

TEST(AudioSynthLevel, NormalizeSetsThePeakAndLeavesSilenceAlone) {
    auto clip = AudioClip::Create("n", 3, 1, 48000);
    const float d[3] = {0.1f, -0.4f, 0.2f};
    clip->SetData(d, 3, 0);
    // The peak is measured by magnitude: -0.4 is the largest, so everything is scaled by 0.8 / 0.4
    // = 2 and 0.1 becomes 0.2.
    AudioSynth::NormalizePeak(*clip, 0.8f);
    EXPECT_FLOAT_EQ(AudioSynth::Peak(*clip), 0.8f);
    EXPECT_FLOAT_EQ(clip->Data()[0], 0.2f);
    auto silent = AudioClip::Create("s", 3, 1, 48000);
    // Silence has a peak of 0, and scaling by 0.8 / 0 would fill the clip with NaN.
    AudioSynth::NormalizePeak(*silent, 0.8f);
    EXPECT_EQ(AudioSynth::Peak(*silent), 0.0f);
}

} // namespace
