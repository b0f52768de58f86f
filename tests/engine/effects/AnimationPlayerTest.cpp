/*
 * Plays one hand-made clip on a small two-object tree and compares the animated values with
 * figures worked out from its curves. Play samples the clip at time zero straight away; after that
 * each engine frame moves it on by a fixed step, so frame counts translate directly into clip
 * time. The tests cover restart, stopping, the wrap modes, lookup by name, automatic start and a
 * target destroyed during play. The last one steps the player by hand to measure its allocations.
 */
#include "engine/core/Log.h"
#include "engine/effects/AnimationPlayer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "bench/support/AllocCounter.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace eng;

namespace {

// At this step 60 frames make one second, the full length of the pop-up clip.
constexpr float kDt = 1.0f / 60.0f;

// A pop-up: the word grows 0 -> 1 over 0.5 s, rises 4 units over 1 s and fades
// out over the last half second.
std::shared_ptr<AnimationClip> PopClip(AnimationWrap wrap) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Pop";
    clip->wrapMode = wrap;
    clip->SetCurve("Word", AnimatedProperty::Scale, AnimationCurve::Linear(0.0f, 0.0f, 0.5f, 1.0f));
    clip->SetCurve("Word", AnimatedProperty::PositionY, AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 4.0f));
    clip->SetCurve("Word", AnimatedProperty::Opacity, AnimationCurve{{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    // This curve turns the object that holds the player and not the word, so the tests read it
    // from root. It also keeps one track going when the word is destroyed.
    clip->SetCurve("", AnimatedProperty::RotationZ, AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 90.0f));
    return clip;
}

class AnimationPlayerTest : public ::testing::Test {
protected:
    // Runs once the engine member exists, which the Create calls need. The tint is opaque, with
    // three different channels, so a fade that touched the colour would show.
    AnimationPlayerTest() {
        root = GameObject::Create("Effect");
        word = GameObject::Create("Word", root);
        sprite = word->AddComponent<SpriteRenderer>();
        sprite->SetColor({0.2f, 0.4f, 0.6f, 1.0f});
        player = root->AddComponent<AnimationPlayer>();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }

    Engine engine;
    GameObject* root;
    GameObject* word;
    SpriteRenderer* sprite;
    AnimationPlayer* player;
};

// Values expected a given number of frames after Play, counted from the start and not from the
// previous row. The turn is the root's rotation in degrees.
struct SampleCase {
    int frames;
    float scale, y, alpha, turn;
    bool playing;
};

TEST_F(AnimationPlayerTest, TheDefaultClipDrivesScaleOpacityAndPosition) {
    player->clip = PopClip(AnimationWrap::Once);
    ASSERT_TRUE(player->Play());
    // At 15 frames the clip is at 0.25 s: scale 0.25 / 0.5 = 0.5, height 4 x 0.25 = 1 and turn 90
    // x 0.25 = 22.5. At 45 frames the scale has stayed at its last key while opacity is halfway
    // through its fade.
    const SampleCase cases[] = {
        {0, 0.0f, 0.0f, 1.0f, 0.0f, true},    // applied at once by Play
        {15, 0.5f, 1.0f, 1.0f, 22.5f, true},  // 0.25 s
        {45, 1.0f, 3.0f, 0.5f, 67.5f, true},  // 0.75 s
        {60, 1.0f, 4.0f, 0.0f, 90.0f, false}, // the end: stopped on the last values
        {90, 1.0f, 4.0f, 0.0f, 90.0f, false}, // and stays there
    };
    int done = 0;
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.frames);
        // Runs only the frames added since the previous row, so a single playback passes through
        // all rows.
        Run(c.frames - done);
        done = c.frames;
        EXPECT_NEAR(word->transform.localScale.x, c.scale, 1e-3f);
        EXPECT_NEAR(word->transform.localScale.y, c.scale, 1e-3f);
        EXPECT_NEAR(word->transform.localPosition.y, c.y, 1e-3f);
        EXPECT_NEAR(sprite->GetColor().a, c.alpha, 1e-3f);
        EXPECT_NEAR(root->transform.localRotation.ZDegrees(), c.turn, 1e-2f);
        EXPECT_EQ(player->isPlaying(), c.playing);
    }
    EXPECT_FLOAT_EQ(sprite->GetColor().r, 0.2f) << "opacity leaves the tint alone";
    EXPECT_FLOAT_EQ(sprite->GetColor().b, 0.6f);
}

TEST_F(AnimationPlayerTest, PlayAgainRestartsFromTheBeginning) {
    player->clip = PopClip(AnimationWrap::Once);
    player->Play();
    // 40 frames reach about 0.67 s, where the word is at full size and already fading, so a
    // restart changes both values.
    Run(40);
    player->Play();
    // Checked before any frame runs: Play itself has to apply the first values.
    EXPECT_NEAR(word->transform.localScale.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sprite->GetColor().a, 1.0f, 1e-5f);
    Run(15);
    EXPECT_NEAR(player->GetTime(), 0.25f, 1e-4f);
}

TEST_F(AnimationPlayerTest, WrapModesAtTheEnd) {
    struct Case {
        AnimationWrap wrap;
        int frames;
        float time;
        bool playing;
    };
    // 75 frames are 1.25 s on a clip of 1 s. Loop wraps to 0.25, while Once and ClampForever both
    // hold at 1.0 and differ only in whether they still count as playing.
    const Case cases[] = {
        {AnimationWrap::Once, 75, 1.0f, false},
        {AnimationWrap::Loop, 75, 0.25f, true},
        {AnimationWrap::ClampForever, 75, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        // The same player is reused, so the ClampForever row replaces a looping clip that is still
        // playing, and Play must start it from zero.
        player->clip = PopClip(c.wrap);
        player->Play();
        Run(c.frames);
        EXPECT_NEAR(player->GetTime(), c.time, 1e-3f);
        EXPECT_EQ(player->isPlaying(), c.playing);
    }
}

TEST_F(AnimationPlayerTest, ClipsByNameAndMissingClips) {
    LogCapture log;
    EXPECT_FALSE(player->Play()) << "no default clip";
    EXPECT_TRUE(log.Contains("no default clip"));
    auto other = PopClip(AnimationWrap::Once);
    other->name = "Other";
    player->clips.push_back(other);
    // An unknown name must fail without starting anything.
    EXPECT_FALSE(player->Play("Missing"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->Play("Other"));
    EXPECT_EQ(player->CurrentClip(), other.get());
    // 6 frames are 0.1 s, a fifth of the half-second growth.
    Run(6);
    EXPECT_NEAR(word->transform.localScale.x, 0.2f, 1e-3f);
}

TEST_F(AnimationPlayerTest, StopHoldsTheCurrentValues) {
    player->clip = PopClip(AnimationWrap::Once);
    player->Play();
    Run(15);
    player->Stop();
    // If Stop did not hold the clip, these 30 frames would take the scale on to 1.
    Run(30);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(word->transform.localScale.x, 0.5f, 1e-3f);
}

TEST_F(AnimationPlayerTest, PlaysAutomaticallyOnItsFirstFrameWhenAsked) {
    auto* other = GameObject::Create("Auto")->AddComponent<AnimationPlayer>();
    auto clip = std::make_shared<AnimationClip>();
    // Both keys are 3, so the expected scale does not depend on how far the first frame moves the
    // clip.
    clip->SetCurve("", AnimatedProperty::ScaleX, AnimationCurve::Linear(0.0f, 3.0f, 1.0f, 3.0f));
    other->clip = clip;
    other->playAutomatically = true;
    EXPECT_FALSE(other->isPlaying());
    Run(1);
    EXPECT_TRUE(other->isPlaying());
    EXPECT_FLOAT_EQ(other->transform().localScale.x, 3.0f);
}

TEST_F(AnimationPlayerTest, ATrackWhoseTargetIsGoneIsSkipped) {
    player->clip = PopClip(AnimationWrap::Once);
    player->Play();
    // Removes the target in mid-play. The rotation track must carry on: 10 frames are 1/6 s, and
    // 90 / 6 = 15 degrees.
    engine.DestroyImmediate(word);
    Run(10);
    EXPECT_NEAR(root->transform.localRotation.ZDegrees(), 15.0f, 1e-2f);
}

TEST_F(AnimationPlayerTest, PlayingAllocatesNothingOnceStarted) {
    player->clip = PopClip(AnimationWrap::Loop);
    player->Play();
    // No engine frame runs here, so the time step is set by hand. Calling LateUpdate directly
    // keeps the engine's own work out of the count.
    engine.time.deltaTime = kDt;
    // One step before counting leaves any first-time setup outside the measurement.
    player->LateUpdate();
    const uint64_t before = AllocCounter::Count();
    // 500 steps are about 8.3 s, so the count also covers several wraps of the loop.
    for (int i = 0; i < 500; ++i) player->LateUpdate();
    EXPECT_EQ(AllocCounter::Count() - before, 0u);
    EXPECT_TRUE(player->isPlaying());
}

} // namespace
