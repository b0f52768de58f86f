/*
 * Checks CoolEffect, which pops up the next picture of a cycle, with particle bursts when asked
 * for, and ParticleSystemGroup, which starts and stops a list of particle systems. The first
 * fixture builds an effect with a short scale clip and small bursts, so a test can call Play and
 * read the picture, the clip's progress and exact particle counts. Play acts within the call,
 * while particles, and pictures made ahead of a Play, need engine frames. The group tests build
 * their own trees on a bare engine.
 */
#include "engine/core/Random.h"
#include "engine/effects/AnimationPlayer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "presentation/CoolEffect.h"
#include "presentation/ParticleSystemGroup.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

std::shared_ptr<Sprite> Picture(const char* name) {
    auto s = Sprite::FromTexture(std::make_shared<Texture2D>(4, 2));
    s->name = name;
    return s;
}

// A single burst at time 0 lets tests expect exact counts after one frame; a count of 0 leaves
// emission to a rate set by the caller.
ParticleSystem* Burst(GameObject* parent, const char* name, int count) {
    auto* ps = GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
    ps->randomSeed = 3;
    ps->startLifetime = 1.0f;
    ps->bursts = {{0.0f, count}};
    return ps;
}

class CoolEffectTest : public ::testing::Test {
protected:
    CoolEffectTest() {
        // Play turns the effect by a random angle, so a fixed seed gives the same angles on every
        // run.
        Random::InitState(11);
        level = GameObject::Create("Level");
        // The offset parent makes local and world positions differ, so a mix-up of the two would
        // show.
        level->transform.localPosition = {100.0f, 0.0f, 0.0f};
        GameObject* root = GameObject::Create("Cool", level);
        effect = root->AddComponent<CoolEffect>();
        GameObject* word = GameObject::Create("Word", root);
        effect->wordRenderer = word->AddComponent<SpriteRenderer>();
        auto* player = root->AddComponent<AnimationPlayer>();
        auto clip = std::make_shared<AnimationClip>();
        // The path has to match the name of the child object. Scale rises from 0 to 1 over 0.3 s,
        // so it tells a test how far the clip has run.
        clip->SetCurve("Word", AnimatedProperty::Scale, AnimationCurve::Linear(0.0f, 0.0f, 0.3f, 1.0f));
        player->clip = clip;
        effect->animation = player;
        firework = Burst(root, "Firework", 20);
        // The effect is given no reference to the sparks, so they can start only through the
        // firework.
        sparks = Burst(&firework->gameObject(), "Sparks", 5); // a child effect
        tail = Burst(root, "Tail", 8);
        effect->pfxFirework = firework;
        effect->pfxWordTail = tail;
    }
    void Pictures(std::initializer_list<const char*> names) {
        effect->coolWorldSprites.clear();
        for (const char* n : names) effect->coolWorldSprites.push_back(Picture(n));
    }
    std::string Shown() const {
        const auto& s = effect->wordRenderer->GetSprite();
        return s ? s->name : "(none)";
    }

    Engine engine;
    GameObject* level;
    CoolEffect* effect;
    ParticleSystem* firework;
    ParticleSystem* sparks;
    ParticleSystem* tail;
};

TEST_F(CoolEffectTest, PicturesCycleInOrderOnePerPlay) {
    const struct {
        std::initializer_list<const char*> pictures;
        std::vector<std::string> shown;
        int indexAfter;
    } cases[] = {
        {{"a", "b", "c"}, {"a", "b", "c", "a", "b"}, 2},
        {{"only"}, {"only", "only", "only"}, 0},
        {{}, {"(none)", "(none)"}, 0},
    };
    for (const auto& c : cases) {
        Pictures(c.pictures);
        // Replacing the pictures leaves the index alone, so it is set back by hand. Five plays of
        // three pictures then end at 5 mod 3 = 2.
        effect->currentWordIndex = 0;
        // With an empty list Play must take the old picture away, and only a renderer that already
        // shows one can prove it.
        effect->wordRenderer->SetSprite(Picture("stale"));
        std::vector<std::string> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // The flag alternates to show that plays with and without fireworks both advance the
            // cycle.
            effect->Play({0.0f, 0.0f, 0.0f}, i % 2 == 0);
            shown.push_back(Shown());
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(effect->currentWordIndex, c.indexAfter);
    }
}

TEST_F(CoolEffectTest, OutlinesGetFireworksAndTrailAreasDoNot) {
    Pictures({"a"});
    effect->Play({1.0f, 2.0f, 0.0f}, false);
    EXPECT_FALSE(firework->isPlaying());
    EXPECT_FALSE(sparks->isPlaying());
    EXPECT_FALSE(tail->isPlaying());
    EXPECT_TRUE(effect->animation->isPlaying()) << "the pop-up plays for areas too";
    // Particles are emitted during a frame and not in the call, so the count means something only
    // after one.
    engine.Frame(kDt);
    EXPECT_EQ(firework->particleCount() + tail->particleCount(), 0);

    effect->Play({1.0f, 2.0f, 0.0f}, true);
    EXPECT_TRUE(firework->isPlaying());
    EXPECT_TRUE(sparks->isPlaying()) << "child effects start with their parent";
    EXPECT_TRUE(tail->isPlaying());
    EXPECT_TRUE(effect->animation->isPlaying());
    engine.Frame(kDt);
    EXPECT_EQ(firework->particleCount(), 20);
    EXPECT_EQ(sparks->particleCount(), 5);
    EXPECT_EQ(tail->particleCount(), 8);
}

TEST_F(CoolEffectTest, PlayMovesAndTurnsTheEffectInItsParentFrame) {
    Pictures({"a", "b"});
    float lo = 1e9f, hi = -1e9f;
    // Each play draws a new angle between -30 and 50 degrees. The many draws let some fall within
    // 10 degrees of either end, which the checks after the loop ask for.
    for (int i = 0; i < 300; ++i) {
        const Vec3 at{static_cast<float>(i), -3.0f, 0.0f};
        effect->Play(at, i % 3 == 0);
        const Transform& t = effect->transform();
        ASSERT_EQ(t.localPosition, at);
        const float z = t.localRotation.ZDegrees();
        lo = std::min(lo, z);
        hi = std::max(hi, z);
        ASSERT_NEAR(t.localRotation.x, 0.0f, 1e-6f);
        ASSERT_NEAR(t.localRotation.y, 0.0f, 1e-6f);
        ASSERT_EQ(t.localScale, Vec3(1.0f, 1.0f, 1.0f)) << "never scaled or mirrored";
    }
    EXPECT_GE(lo, -30.0f);
    EXPECT_LE(hi, 50.0f);
    EXPECT_LT(lo, -20.0f) << "the whole range is used";
    EXPECT_GT(hi, 40.0f);
    EXPECT_NEAR(effect->transform().GetPosition().x, 100.0f + 299.0f, 1e-3f);
}

TEST_F(CoolEffectTest, ANewPlayWhileShowingRestartsThePopUpWithTheNextPicture) {
    Pictures({"a", "b"});
    effect->Play({0.0f, 0.0f, 0.0f}, false);
    // Ten frames are about 0.167 s, so the scale is near 0.167 / 0.3 = 0.56. The second Play must
    // set it back to 0 within the call, before another frame.
    for (int i = 0; i < 10; ++i) engine.Frame(kDt);
    ASSERT_GT(effect->wordRenderer->transform().localScale.x, 0.3f);
    effect->Play({5.0f, 5.0f, 0.0f}, false);
    EXPECT_EQ(Shown(), "b");
    EXPECT_NEAR(effect->wordRenderer->transform().localScale.x, 0.0f, 1e-6f);
    EXPECT_EQ(effect->transform().localPosition, Vec3(5.0f, 5.0f, 0.0f));
}

TEST_F(CoolEffectTest, PicturesAreMadeOneAFrameAfterTheFirstOrAllAtTheFirstPlay) {
    std::vector<size_t> asked;
    const char* names[] = {"p0", "p1", "p2"};
    auto maker = [&](size_t i) {
        asked.push_back(i);
        return Picture(names[i]);
    };
    // Left to the frames: none in the first, then one a frame, in order, never more.
    effect->makePicture = maker;
    effect->pictureCount = 3;
    engine.Frame(kDt);
    EXPECT_TRUE(asked.empty()) << "the first frame makes nothing";
    engine.Frame(kDt);
    EXPECT_EQ(asked, (std::vector<size_t>{0}));
    // Five frames for the two pictures left: the spare ones show that requests stop at
    // pictureCount.
    for (int i = 0; i < 5; ++i) engine.Frame(kDt);
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2}));
    effect->Play({0.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(Shown(), "p0");
    EXPECT_EQ(asked.size(), 3u);

    // A Play before the frames got to them makes the rest at once and shows the first.
    GameObject* root = GameObject::Create("Cool2", level);
    auto* early = root->AddComponent<CoolEffect>();
    // Shown() reads the first effect's renderer, so the second effect has to draw into the same
    // one.
    early->wordRenderer = effect->wordRenderer;
    asked.clear();
    early->makePicture = maker;
    early->pictureCount = 3;
    // The first effect has all its pictures and asks for no more, so asked now records the second
    // one alone. Its second frame makes picture 0, and Play must then make 1 and 2 without asking
    // for 0 again.
    engine.Frame(kDt);
    engine.Frame(kDt);
    early->Play({0.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2}));
    ASSERT_EQ(early->coolWorldSprites.size(), 3u);
    EXPECT_EQ(Shown(), "p0");
    early->Play({0.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(Shown(), "p1");
}

TEST_F(CoolEffectTest, MissingPartsAreSkipped) {
    effect->animation = nullptr;
    effect->pfxFirework = nullptr;
    effect->wordRenderer = nullptr;
    Pictures({"a", "b"});
    // The index moves on even with no renderer to show the picture, and the tail starts although
    // the firework is gone.
    effect->Play({0.0f, 0.0f, 0.0f}, true);
    EXPECT_TRUE(tail->isPlaying());
    EXPECT_EQ(effect->currentWordIndex, 1);
}

class ParticleSystemGroupTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(ParticleSystemGroupTest, PlaysAndStopsEverySystemWithItsChildren) {
    GameObject* root = GameObject::Create("Confetti");
    auto* group = root->AddComponent<ParticleSystemGroup>();
    ParticleSystem* left = Burst(root, "Left", 0);
    ParticleSystem* right = Burst(root, "Right", 0);
    ParticleSystem* rightChild = Burst(&right->gameObject(), "Glitter", 0);
    ParticleSystem* outside = Burst(root, "NotInGroup", 0);
    // Looping emission at 30 a second gives about 15 particles in the half second before Stop,
    // enough to see whether Stop clears them.
    for (ParticleSystem* ps : {left, right, rightChild, outside}) {
        ps->looping = true;
        ps->rateOverTime = 30.0f;
    }
    group->systems = {left, right};
    group->Play();
    EXPECT_TRUE(left->isPlaying());
    EXPECT_TRUE(right->isPlaying());
    EXPECT_TRUE(rightChild->isPlaying());
    EXPECT_FALSE(outside->isPlaying());
    for (int i = 0; i < 30; ++i) engine.Frame(kDt);
    const int live = rightChild->particleCount();
    ASSERT_GT(live, 10);

    group->Stop();
    for (ParticleSystem* ps : {left, right, rightChild}) EXPECT_FALSE(ps->isEmitting());
    engine.Frame(kDt);
    EXPECT_GE(rightChild->particleCount(), live - 2) << "live confetti is not cleared";
    // Particles live one second, so 70 frames, about 1.17 s, outlast even the youngest one alive
    // at the stop.
    for (int i = 0; i < 70; ++i) engine.Frame(kDt);
    EXPECT_EQ(rightChild->particleCount(), 0);
    EXPECT_EQ(left->particleCount(), 0);
}

TEST_F(ParticleSystemGroupTest, AnEmptyGroupDoesNothingAndStaleEntriesAreSkipped) {
    GameObject* root = GameObject::Create("Confetti");
    auto* group = root->AddComponent<ParticleSystemGroup>();
    ParticleSystem* beside = Burst(root, "Beside", 5);
    group->Play();
    EXPECT_FALSE(beside->isPlaying()) << "only the listed systems are acted on";
    ParticleSystem* gone = Burst(root, "Gone", 5);
    // The system about to be destroyed comes first, so the other plays only if the stale entry is
    // passed over and the loop goes on.
    group->systems = {gone, beside};
    engine.DestroyImmediate(&gone->gameObject());
    group->Play();
    EXPECT_TRUE(beside->isPlaying());
    group->Stop();
    EXPECT_FALSE(beside->isEmitting());
}

} // namespace
