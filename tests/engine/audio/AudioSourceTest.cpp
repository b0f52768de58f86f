/*
 * Tests playback of AudioSource through the renderer, sample by sample. Two kinds of clip do the
 * measuring: a ramp, whose values tell which frame is playing, and a constant level, whose sum
 * tells which sounds are active and at what gain. Pull renders the next frames and so moves
 * playback on, while engine.Frame carries changed source fields over to voices that are already
 * playing. Many tests call Settle or skip kRamp frames first, because starts, stops and level
 * changes may be spread over a short fade.
 */
#include "engine/core/Log.h"
#include "engine/scene/Template.h"
#include "tests/engine/audio/MixFixture.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace eng;
using namespace audiotest;

namespace {

// Sample i is (i + 1) / 1000, so any output value tells which frame played.
std::shared_ptr<AudioClip> Ramp(size_t frames, int frequency = 48000) {
    // One channel is enough, as a mono clip feeds both sides. The frequency is the clip's own
    // rate; giving another than 48000 makes the renderer resample.
    auto clip = AudioClip::Create("ramp", frames, 1, frequency);
    for (size_t i = 0; i < frames; ++i) clip->MutableData()[i] = static_cast<float>(i + 1) / 1000.0f;
    return clip;
}

using AudioSourceTest = MixFixture;

struct LoopCase {
    const char* what;
    int clipRate; // the device runs at 48 kHz
    float pitch;
};

TEST_F(AudioSourceTest, LoopWrapsWithoutAGapOrRepeat) {
    const LoopCase cases[] = {
        {"frame for frame", 48000, 1.0f},
        {"resampled, the wrap falls between frames", 32000, 1.0f},
        {"pitched up", 48000, 1.7f},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource* s = Source(Ramp(100, c.clipRate));
        s->loop = true;
        s->pitch = c.pitch;
        s->Play();
        // Blocks that do not divide the clip length, so wraps fall mid-block.
        std::vector<float> out;
        // The sizes add up to 450 frames, so at step 1 the 100-frame clip wraps four times.
        for (size_t n : {37u, 64u, 99u, 50u, 77u, 123u}) {
            const std::vector<float> block = Pull(n);
            out.insert(out.end(), block.begin(), block.end());
        }
        ASSERT_EQ(out.size(), 450u);
        // Past the start's fade-in, frame i plays clip position i * step,
        // wrapped, the last frame leading into the first: no gap, no repeat,
        // and no fraction lost at a wrap.
        const double step = static_cast<double>(c.clipRate) / 48000.0 * c.pitch;
        for (size_t i = kRamp; i < out.size(); ++i) {
            const double p = std::fmod(static_cast<double>(i) * step, 100.0);
            // The frame after the last one is frame 0. At position 99.5 the value lies halfway
            // between 0.100 and 0.001, which is 0.0505.
            const size_t a = static_cast<size_t>(p), b = (a + 1) % 100;
            const double t = p - static_cast<double>(a);
            const double expect = ((a + 1) * (1.0 - t) + (b + 1) * t) / 1000.0;
            ASSERT_NEAR(out[i], expect, 2e-6) << i;
        }
        EXPECT_TRUE(s->isPlaying());
        s->Stop();
        // Lets the stopped loop fade out completely, so it does not leak into the next case.
        Settle();
    }
}

TEST_F(AudioSourceTest, LoopFadesInButOneShotsStartAsAuthored) {
    AudioSource* loop = Source(Dc(0.5f, 1000));
    loop->loop = true;
    loop->Play();
    std::vector<float> out = Pull(kRamp + 1);
    // The first frame carries at most one ramp step of the level, and full level is reached at
    // frame kRamp.
    EXPECT_LT(out[0], 0.5f / static_cast<float>(kRamp) + 1e-6f);
    for (size_t i = 1; i < kRamp; ++i) ASSERT_GT(out[i], out[i - 1]) << i;
    EXPECT_FLOAT_EQ(out[kRamp], 0.5f);
    loop->Stop();
    Settle();
    // The source has no clip of its own here; a one-shot brings one along. Its first frame is at
    // full level, so a sharp attack is not softened.
    Source(nullptr)->PlayOneShot(Dc(0.25f, 1000));
    EXPECT_FLOAT_EQ(Pull(1)[0], 0.25f);
}

TEST_F(AudioSourceTest, ClipEndsOnceAndFreesItsVoice) {
    AudioSource* s = Source(Ramp(100));
    s->Play();
    const std::vector<float> out = Pull(150);
    for (size_t i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[i], static_cast<float>(i + 1) / 1000.0f) << i;
    for (size_t i = 100; i < 150; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FALSE(s->isPlaying());
    // The voice is free again as soon as the clip has run out, with no engine frame in between.
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
    AudioSource* s = Source(Dc(0.1f, 1000));
    s->Play();
    auto click = Dc(0.2f, 100);
    s->PlayOneShot(click);
    Pull(50);
    s->PlayOneShot(click, 0.5f); // starts 50 frames later, at half volume
    // The first click has 50 of its 100 frames left and ends at index 50 of this block; the second
    // starts at index 0 and ends at index 100.
    const std::vector<float> out = Pull(200);
    EXPECT_NEAR(out[0], 0.1f + 0.2f + 0.1f, 1e-6f); // clip + first + second
    EXPECT_NEAR(out[60], 0.1f + 0.1f, 1e-6f);       // first one has ended
    EXPECT_NEAR(out[150], 0.1f, 1e-6f);             // only the clip remains
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(audio->ActiveVoiceCount(), 1);
}

TEST_F(AudioSourceTest, StopEndsClipAndOneShotsWithAShortFade) {
    AudioSource* s = Source(Dc(0.1f, 10000));
    s->loop = true;
    s->Play();
    s->PlayOneShot(Dc(0.3f, 10000));
    Settle();
    // Clip and one-shot together: 0.1 + 0.3.
    EXPECT_NEAR(Pull(1)[0], 0.4f, 1e-6f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying()) << "at once for the game";
    // A voice that is only fading out no longer counts as active, though it is still heard.
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
    // For the ear: down to silence in one ramp, never a step.
    const std::vector<float> out = Pull(kRamp + 64);
    EXPECT_LT(out[0], 0.4f);
    EXPECT_GT(out[0], 0.39f);
    for (size_t i = 1; i < kRamp; ++i) ASSERT_LT(out[i], out[i - 1]) << i;
    for (size_t i = kRamp - 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndPlayOrUnPauseResumes) {
    struct Case {
        const char* how;
        // A pointer to the member function, so the same steps run for both ways of resuming.
        void (AudioSource::*resume)();
    };
    const Case cases[] = {{"UnPause", &AudioSource::UnPause}, {"Play", &AudioSource::Play}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        AudioSource* s = Source(Dc(0.5f, 2000));
        // The clip and the one-shot have equal length and start together, so they must also end on
        // the same frame if both were held.
        s->PlayOneShot(Dc(0.25f, 2000));
        s->Play();
        Pull(10);
        s->Pause();
        EXPECT_FALSE(s->isPlaying());
        // Fades out as it moves on, then holds: the fade's frames are heard.
        const std::vector<float> fade = Pull(kRamp);
        EXPECT_EQ(fade.back(), 0.0f);
        // The place is held through 500 silent frames; had either sound run on, it would end too
        // early in the check below.
        for (float v : Pull(500)) ASSERT_EQ(v, 0.0f);
        (s->*c.resume)();
        EXPECT_TRUE(s->isPlaying());
        const std::vector<float> back = Pull(kRamp);
        EXPECT_NEAR(back.back(), 0.75f, 1e-6f) << "the one-shot resumes with the clip";
        // Both were held, not left to run: 10 frames, the fade-out (its last
        // frame is the silent one) and the fade-in played, so the remaining
        // length shows where they resumed.
        const size_t left = 2000 - 10 - (kRamp - 1) - kRamp;
        // Reads 10 frames past the expected end, so index left is the first silent frame.
        std::vector<float> rest = Pull(left + 10);
        EXPECT_NEAR(rest[left - 1], 0.75f, 1e-6f);
        EXPECT_EQ(rest[left], 0.0f);
        EXPECT_FALSE(s->isPlaying());
    }
}

TEST_F(AudioSourceTest, PlayAgainRestartsFromTheStart) {
    AudioSource* s = Source(Ramp(1000));
    s->Play();
    Pull(500);
    s->Play();
    // The replaced sound is still fading but is not counted; only the new one is active.
    EXPECT_EQ(audio->ActiveVoiceCount(), 1);
    // The old sound fades out under the new one, which begins at frame 0.
    const std::vector<float> out = Pull(kRamp + 1);
    // The old sound was near 0.5 when it was cut and has barely begun to fade, so its level
    // dominates the first frame. By index kRamp it is gone and only the new ramp's value remains.
    EXPECT_GT(out[0], 0.45f);
    EXPECT_FLOAT_EQ(out[kRamp], static_cast<float>(kRamp + 1) / 1000.0f);
}

TEST_F(AudioSourceTest, FieldChangesFollowOncePerFrame) {
    AudioSource* s = Source(Dc(0.5f, 48000));
    s->loop = true;
    s->Play();
    // Heard at 0.2 * 0.5 = 0.1 on top of the clip's 0.5.
    s->PlayOneShot(Dc(0.2f, 48000), 0.5f);
    Settle();
    s->volume = 0.5f;
    EXPECT_NEAR(Pull(1)[0], 0.5f + 0.1f, 1e-6f) << "not before the frame's late step";
    engine.Frame(0.016f);
    // The source volume multiplies the one-shot's own scale: 0.2 * 0.5 * 0.5 = 0.05. The clip
    // gives 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(Pull(kRamp).back(), 0.25f + 0.05f, 1e-6f) << "the one-shot keeps its scale";
    s->mute = true;
    engine.Frame(0.016f);
    EXPECT_EQ(Pull(kRamp).back(), 0.0f);
    s->mute = false;
    s->loop = false;
    engine.Frame(0.016f);
    // A full clip length is rendered, so the end is reached from whatever position the loop had
    // when it was switched off.
    Pull(48000);
    EXPECT_FALSE(s->isPlaying()) << "loop switched off while playing lets the clip end";
}

struct RateCase {
    const char* what;
    int clipRate;
    float pitch;
    std::vector<float> expect; // first frames of a ramp clip
};

TEST_F(AudioSourceTest, PitchAndClipRateResample) {
    // The step through the clip is its rate / 48000 * pitch. A 24000 Hz clip moves half a frame at
    // a time, so the second value is the mean of 0.001 and 0.002. Pitch 0 gives silence, not the
    // first sample repeated.
    const RateCase cases[] = {
        {"same rate", 48000, 1.0f, {0.001f, 0.002f, 0.003f, 0.004f}},
        {"pitch 2 skips every other frame", 48000, 2.0f, {0.001f, 0.003f, 0.005f, 0.007f}},
        {"half-rate clip is interpolated", 24000, 1.0f, {0.001f, 0.0015f, 0.002f, 0.0025f}},
        {"pitch 0 is held silent", 48000, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource* s = Source(Ramp(100, c.clipRate));
        s->pitch = c.pitch;
        s->Play();
        const std::vector<float> out = Pull(c.expect.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expect[i], 1e-6f) << i;
        s->Stop();
        Settle();
    }
}

TEST_F(AudioSourceTest, StereoClipKeepsItsSidesAndMonoFeedsBoth) {
    auto stereo = AudioClip::Create("st", 16, 2, 48000);
    for (size_t i = 0; i < 16; ++i) {
        stereo->MutableData()[2 * i] = 0.5f;
        stereo->MutableData()[2 * i + 1] = -0.25f;
    }
    Source(stereo)->Play();
    Source(Dc(0.125f, 16))->Play();
    // Two interleaved samples per frame, left then right. Render is called directly because Pull
    // returns a single value per frame.
    std::vector<float> buf(2 * 8);
    audio->Render(buf.data(), 8);
    // The mono clip is added to both sides: 0.5 + 0.125 on the left and -0.25 + 0.125 on the
    // right.
    EXPECT_FLOAT_EQ(buf[0], 0.625f);
    EXPECT_FLOAT_EQ(buf[1], -0.125f);
}

TEST_F(AudioSourceTest, OutputIsClampedToFullScale) {
    // Four sounds of 0.6 add up to 2.4, which is cut to 1.0.
    for (int i = 0; i < 4; ++i) Source(Dc(0.6f, 64))->Play();
    for (float v : Pull(32)) ASSERT_EQ(v, 1.0f);
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceSilencesIt) {
    AudioSource* a = Source(Dc(0.1f, 48000));
    AudioSource* b = Source(Dc(0.2f, 48000));
    a->Play();
    b->Play();
    b->PlayOneShot(Dc(0.4f, 48000));
    EXPECT_NEAR(Pull(1)[0], 0.7f, 1e-6f);
    a->gameObject().SetActive(false);
    // Deactivating the object ends only its own sound; 0.2 + 0.4 from the other source remain.
    EXPECT_NEAR(Pull(kRamp).back(), 0.6f, 1e-6f);
    // Takes the clip's voice and the one-shot's voice with it. The pointer b must not be used
    // after this line.
    engine.DestroyImmediate(&b->gameObject());
    EXPECT_EQ(Pull(kRamp).back(), 0.0f);
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, VoiceKeepsItsClipAliveAfterTheSourceDropsIt) {
    AudioSource* s = Source(Ramp(100));
    // Watches the clip without owning it. The temporary from Ramp is gone by now, so the source
    // holds the clip until Play shares it with a voice.
    std::weak_ptr<AudioClip> weak = s->clip;
    s->Play();
    s->clip.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_FLOAT_EQ(Pull(3)[2], 0.003f);
    // With the 3 frames above this passes the clip's 100, so the voice ends and gives up the last
    // reference.
    Pull(200);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(weak.expired()) << "released once the sound has ended";
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenATemplateWakesIt) {
    auto clip = Dc(0.3f, 4800);
    // The clip is captured by value, so the template keeps it alive for each object it builds.
    // Nothing calls Play; waking the object is enough.
    Template t("sfx", [clip](GameObject& root) {
        auto* s = root.AddComponent<AudioSource>();
        s->clip = clip;
    });
    GameObject* go = t.Instantiate();
    EXPECT_TRUE(go->GetComponent<AudioSource>()->isPlaying());
    EXPECT_NEAR(Pull(1)[0], 0.3f, 1e-6f);
}

TEST_F(AudioSourceTest, PlayingWhileDisabledIsRefusedWithALogLine) {
    AudioSource* s = Source(Dc(0.3f, 4800));
    s->SetEnabled(false);
    LogCapture log;
    s->Play();
    // Both ways of starting a sound are refused, and each writes its own log line.
    s->PlayOneShot(s->clip);
    EXPECT_EQ(log.Count("cannot play while disabled"), 2);
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, WhenEveryVoiceIsTakenTheOldestOneShotMakesWay) {
    // Quiet but not silent, so its 0.001 can still be found in the final sum.
    AudioSource* music = Source(Dc(0.001f, 48000));
    music->loop = true;
    music->Play();
    Settle();
    AudioSource* s = Source(nullptr);
    // The music already holds one voice, so kVoiceCount + 10 one-shots ask for 11 more than there
    // are. They are silent to keep the final sum readable.
    for (int i = 0; i < AudioRenderer::kVoiceCount + 10; ++i) s->PlayOneShot(Dc(0.0f, 48000));
    EXPECT_EQ(audio->ActiveVoiceCount(), AudioRenderer::kVoiceCount);
    EXPECT_TRUE(music->isPlaying()) << "a looping sound is never taken";
    s->PlayOneShot(Dc(0.5f, 48000));
    // The one-shot's 0.5 plus the music's 0.001: the new sound got a voice and the loop kept its
    // own.
    EXPECT_NEAR(Pull(1)[0], 0.501f, 1e-6f) << "the newest sound is heard";
}

TEST_F(AudioSourceTest, NullBackendFollowsRealTimeSoSoundsEnd) {
    audio->SetBackend(std::make_unique<NullAudioBackend>(48000, true));
    AudioSource* s = Source(Dc(0.5f, 4800)); // 0.1 s
    s->Play();
    // Five frames of 0.016 s make 0.08 s, short of the clip's 0.1 s; three more make 0.128 s and
    // pass its end. No Pull is involved, so frame time alone moves the sound on.
    for (int i = 0; i < 5; ++i) engine.Frame(0.016f);
    EXPECT_TRUE(s->isPlaying());
    for (int i = 0; i < 3; ++i) engine.Frame(0.016f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio->ActiveVoiceCount(), 0);
}

} // namespace
