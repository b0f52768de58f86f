/*
 * Drives the pencil's controller in a real engine and reads back its pivots, flags and sounds. The
 * tests call Drop, Lift, Hide or the start placement, run some frames and compare. A later one of
 * these calls cancels a drop under way, and a drop that finishes sets contact and starts the
 * looping line sound; the colouring sound is switched separately. A lift, and a start placement
 * that asks for the offset, end 10 units along the rotation pivot's right axis, so some tests set
 * that turn first.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "presentation/PencilController.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

void ExpectNear(Vec2 actual, Vec2 expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

// The pencil as the editor arranges it: root / translation pivot / rotation
// pivot / tip, a hiding point elsewhere, two sounds.
class PencilTest : public ::testing::Test {
protected:
    // The engine member is constructed before this body runs, so scene objects can be made here.
    PencilTest() {
        GameObject* root = GameObject::Create("Pencil");
        root->transform.localPosition = {3.0f, -2.0f, 0.0f}; // the pivot's world position is what counts
        GameObject* translation = GameObject::Create("Translation", root);
        GameObject* rotation = GameObject::Create("Rotation", translation);
        GameObject* tip = GameObject::Create("Tip", rotation);
        GameObject* hide = GameObject::Create("Hide");
        hide->transform.localPosition = {100.0f, 50.0f, 2.0f};
        pencil = root->AddComponent<PencilController>();
        pencil->translationPivot = translation;
        pencil->rotationPivot = rotation;
        pencil->hidePoint = hide;
        pencil->tipRenderer = tip->AddComponent<SpriteRenderer>();
        // The line sound loops, so it stays on until it is stopped; the colouring one is short and
        // does not loop, so tests can see it run out.
        pencil->lineSFX = MakeSound(root, "Line", true, 2.0f);
        pencil->colorSFX = MakeSound(root, "Color", false, 0.5f);
    }
    // The clip holds seconds * 48000 samples on one channel: 0.5 s gives 24000. Playing on awake
    // is off, so a sound that plays was started by a test or the controller.
    static AudioSource* MakeSound(GameObject* parent, const char* name, bool loop, float seconds) {
        auto* s = GameObject::Create(name, parent)->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->loop = loop;
        s->clip = AudioClip::Create(name, static_cast<size_t>(seconds * 48000.0f), 1, 48000);
        return s;
    }
    void Run(float seconds) {
        // Rounded, not cut off, because 1 / 60 is inexact: 0.35 s has to give 21 frames even if
        // the division comes out just below.
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    Transform& Translation() { return pencil->translationPivot->transform; }
    Transform& Rotation() { return pencil->rotationPivot->transform; }
    bool LinePlaying() { return pencil->lineSFX->isPlaying(); }
    bool ColorPlaying() { return pencil->colorSFX->isPlaying(); }
    void ExpectFlags(bool contact, bool dropping, bool lifting) {
        EXPECT_EQ(pencil->ContactPaper(), contact);
        EXPECT_EQ(pencil->IsDropping(), dropping);
        EXPECT_EQ(pencil->IsLifting(), lifting);
    }

    Engine engine;
    PencilController* pencil;
};

TEST_F(PencilTest, ANewPencilIsIdle) { ExpectFlags(false, false, false); }

TEST_F(PencilTest, ADropLeftToFinishPutsThePencilOnThePaperWithItsSound) {
    pencil->Drop({10.0f, 20.0f});
    ExpectFlags(false, true, false);
    Run(0.25f);
    ExpectFlags(false, true, false);
    EXPECT_FALSE(LinePlaying());
    Run(0.1f);
    ExpectFlags(true, false, false);
    EXPECT_TRUE(LinePlaying());
    ExpectNear(pencil->GetPosition(), {10.0f, 20.0f});
    EXPECT_NEAR(Translation().GetPosition().z, 0.0f, 1e-5f);

    pencil->Lift({10.0f, 20.0f});
    EXPECT_FALSE(LinePlaying()) << "lifting stops the line sound at once";
    ExpectFlags(false, false, true);
}

TEST_F(PencilTest, ADropLiftedWithinItsTimeNeverTouchesThePaper) {
    Rotation().localRotation = Quaternion::FromZ(90.0f); // right axis is world +y
    pencil->Drop({10.0f, 20.0f});
    for (int i = 0; i < 10; ++i) {
        engine.Frame(kDt);
        ASSERT_FALSE(pencil->ContactPaper());
    }
    pencil->Lift({12.0f, 18.0f});
    // The lift came after 10 frames, short of the drop's end; 40 more would be enough for a drop
    // left running to land.
    for (int i = 0; i < 40; ++i) {
        engine.Frame(kDt);
        ASSERT_FALSE(pencil->ContactPaper()) << "the cancelled drop never completes";
        ASSERT_FALSE(LinePlaying());
    }
    ExpectFlags(false, false, true);
    // With the pivot turned by 90 degrees the lift's 10 units go along +y: (12, 18) becomes (12,
    // 28). The lifting flag stays set after the movement is over.
    ExpectNear(pencil->GetPosition(), {12.0f, 28.0f});
}

TEST_F(PencilTest, LiftMovesAlongTheRightAxisOverItsTime) {
    pencil->SetPosition({0.0f, 0.0f});
    pencil->Lift({5.0f, 5.0f});
    Run(0.15f);
    const Vec2 midway = pencil->GetPosition();
    EXPECT_GT(midway.x, 0.5f);
    EXPECT_LT(midway.x, 14.5f);
    Run(0.2f);
    ExpectNear(pencil->GetPosition(), {15.0f, 5.0f});
}

struct StartCase {
    const char* name;
    float turnBefore; // the rotation pivot's z turn before the call
    float angle;
    float duration;
    bool offset;
    Vec2 expectedAtEnd;
};

TEST_F(PencilTest, StartPositionAndRotation) {
    const Vec2 target{40.0f, -10.0f};
    // The first case tells the old axis from the new one: the 90 degrees before the call add (0,
    // 10) to the target, while the new 30 degrees would give about (48.66, -5).
    const StartCase cases[] = {
        {"instant, offset along the right axis it had before", 90.0f, 30.0f, 0.0f, true, {40.0f, 0.0f}},
        {"instant, no offset", 90.0f, -45.0f, 0.0f, false, {40.0f, -10.0f}},
        {"animated, offset", 0.0f, 0.0f, 0.4f, true, {50.0f, -10.0f}},
        {"animated, no offset", 0.0f, 20.0f, 0.6f, false, {40.0f, -10.0f}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        pencil->SetPosition({0.0f, 0.0f});
        Rotation().localRotation = Quaternion::FromZ(c.turnBefore);
        pencil->SetStartPositionAndRotation(target, c.angle, c.duration, c.offset);
        ExpectFlags(false, false, true);
        // A duration of zero takes effect inside the call, so no frame is run before the checks;
        // otherwise the pencil must still stand at the origin when the call returns.
        if (c.duration == 0.0f) {
            ExpectNear(pencil->GetPosition(), c.expectedAtEnd);
            EXPECT_NEAR(Rotation().localRotation.ZDegrees(), c.angle, 1e-3f);
            EXPECT_FALSE(pencil->LiftDropTween().IsActive()) << "nothing to animate";
        } else {
            ExpectNear(pencil->GetPosition(), {0.0f, 0.0f});
            Run(c.duration + 2 * kDt);
            ExpectNear(pencil->GetPosition(), c.expectedAtEnd);
            EXPECT_NEAR(Rotation().localRotation.ZDegrees(), c.angle, 1e-2f);
        }
    }
}

TEST_F(PencilTest, TheStartTurnTakesTheShortWayRound) {
    Rotation().localRotation = Quaternion::FromZ(170.0f);
    pencil->SetStartPositionAndRotation({0.0f, 0.0f}, -170.0f, 0.4f, false);
    Run(0.2f);
    // From 170 to -170 is 20 degrees through 180 but 340 through 0. Near the middle the angle may
    // read as 179 or -179, hence the absolute value.
    const float mid = Rotation().localRotation.ZDegrees();
    EXPECT_GT(std::fabs(mid), 170.0f) << "passes through 180, not 0: " << mid;
    Run(0.25f);
    EXPECT_NEAR(Rotation().localRotation.ZDegrees(), -170.0f, 1e-2f);
}

TEST_F(PencilTest, StartPositionDuringADropCancelsIt) {
    pencil->Drop({10.0f, 10.0f});
    Run(0.1f);
    pencil->SetStartPositionAndRotation({-20.0f, 0.0f}, 0.0f, 0.4f, false);
    // Long enough for the drop to have landed too; had it survived, it would show as contact and
    // the line sound.
    Run(0.6f);
    ExpectFlags(false, false, true);
    EXPECT_FALSE(LinePlaying());
    ExpectNear(pencil->GetPosition(), {-20.0f, 0.0f});
}

TEST_F(PencilTest, StartPositionStopsTheLineSound) {
    pencil->Drop({0.0f, 0.0f});
    Run(0.35f);
    ASSERT_TRUE(LinePlaying());
    // With no duration and no frame run, the sound must stop within the call itself.
    pencil->SetStartPositionAndRotation({0.0f, 0.0f}, 0.0f, 0.0f, true);
    EXPECT_FALSE(LinePlaying());
}

TEST_F(PencilTest, HideCancelsADropButLeavesTheFlags) {
    pencil->Drop({10.0f, 10.0f});
    Run(0.1f);
    pencil->Hide(0.6f);
    // Hide stops the movement but not the state: dropping stays set though the drop will not land,
    // until the Lift below replaces it.
    ExpectFlags(false, true, false);
    Run(0.65f);
    ExpectFlags(false, true, false);
    EXPECT_FALSE(LinePlaying());
    EXPECT_NEAR(Translation().GetPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(Translation().GetPosition().y, 50.0f, 1e-3f);
    EXPECT_NEAR(Translation().GetPosition().z, 2.0f, 1e-3f) << "the hiding point's z is kept";
    pencil->Lift({0.0f, 0.0f});
    ExpectFlags(false, false, true);
}

TEST_F(PencilTest, SetPositionPlacesThePivotInWorldSpace) {
    pencil->SetPosition({1.0f, 2.0f});
    // The root stands at (3, -2), so writing (1, 2) as a local position would show up here as (4,
    // 0).
    const Vec3 world = Translation().GetPosition();
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);
    ExpectNear(pencil->GetPosition(), {1.0f, 2.0f}, 1e-5f);
    ExpectFlags(false, false, false);
}

TEST_F(PencilTest, ModeScalesTheTranslationPivot) {
    // The order matters: one unknown mode follows Color and another follows Line, so falling back
    // to a fixed scale would fail one of them.
    const struct {
        DrawMode mode;
        float expected;
    } steps[] = {
        {DrawMode::Color, 1.35f}, {static_cast<DrawMode>(7), 1.35f}, // an unknown mode leaves the scale alone
        {DrawMode::Line, 1.0f},   {static_cast<DrawMode>(-1), 1.0f}, {DrawMode::Color, 1.35f},
    };
    for (const auto& s : steps) {
        pencil->SetMode(s.mode);
        EXPECT_FLOAT_EQ(Translation().localScale.x, s.expected);
        EXPECT_FLOAT_EQ(Translation().localScale.y, s.expected);
        EXPECT_FLOAT_EQ(Translation().localScale.z, s.expected);
    }
}

TEST_F(PencilTest, ColourTintsTheTip) {
    const Color c{0.9f, 0.2f, 0.1f, 1.0f};
    pencil->SetColor(c);
    EXPECT_EQ(pencil->GetColor(), c);
    EXPECT_EQ(pencil->tipRenderer->GetColor(), c);
}

TEST_F(PencilTest, SetAngleTurnsOverHalfASecondWithoutTouchingTheState) {
    pencil->Drop({0.0f, 0.0f});
    Run(0.35f);
    pencil->SetAngle(60.0f);
    Run(0.25f);
    const float mid = Rotation().localRotation.ZDegrees();
    EXPECT_GT(mid, 5.0f);
    EXPECT_LT(mid, 59.0f);
    Run(0.3f);
    EXPECT_NEAR(Rotation().localRotation.ZDegrees(), 60.0f, 1e-2f);
    ExpectFlags(true, false, false);
    EXPECT_TRUE(LinePlaying());
}

TEST_F(PencilTest, TheColouringSoundStartsOnceAndPausesOnce) {
    // The colouring clip lasts 0.5 s: a second start would restart it.
    pencil->OnColorDrawOn();
    EXPECT_TRUE(pencil->IsColorDrawSFXPlaying());
    Run(0.3f);
    pencil->OnColorDrawOn();
    EXPECT_TRUE(ColorPlaying());
    Run(0.3f);
    EXPECT_FALSE(ColorPlaying()) << "the clip ran out: the second call did not restart it";

    pencil->OnColorDrawOff();
    EXPECT_FALSE(pencil->IsColorDrawSFXPlaying());
    pencil->OnColorDrawOn();
    EXPECT_TRUE(pencil->IsColorDrawSFXPlaying());
}

TEST_F(PencilTest, OffPausesAndOnResumes) {
    pencil->OnColorDrawOn();
    Run(0.1f);
    pencil->OnColorDrawOff();
    EXPECT_FALSE(ColorPlaying());
    // The pause is longer than the 0.4 s left of the clip. Played time is then 0.1 + 0.3 = 0.4 s,
    // still running, and 0.6 s after the last run, past the end.
    Run(0.6f);
    pencil->OnColorDrawOn();
    EXPECT_TRUE(ColorPlaying()) << "resumed where it was, not run out while paused";
    Run(0.3f);
    EXPECT_TRUE(ColorPlaying());
    Run(0.2f);
    EXPECT_FALSE(ColorPlaying());
}

TEST_F(PencilTest, OffWithoutOnLeavesTheSoundAlone) {
    // Started on the source directly, past the controller, which has had no On call; so Off must
    // not pause it.
    pencil->colorSFX->Play();
    pencil->OnColorDrawOff();
    EXPECT_TRUE(ColorPlaying());
    EXPECT_FALSE(pencil->IsColorDrawSFXPlaying());
}

} // namespace

// Near an edge of the view the body turns over to a side where it stays in
// view, and lifts then go to that side; in the middle it leans as authored.
TEST_F(PencilTest, NearAnEdgeTheBodyTurnsToStayInView) {
    engine.GetSystem<RenderSystem>().SetScreenSize(1080, 1920);
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->orthographicSize = 10.0f; // 11.25 x 20 units around the origin
    GameObject* body = GameObject::Create("Body", pencil->rotationPivot.Get());
    body->transform.localRotation = Quaternion::FromZ(-30.0f);
    pencil->body = body;
    pencil->bodyLength = 8.0f;
    pencil->viewCamera = camera;
    // Gives the body's turn about z in degrees, positive to the left: -30 turns up into (0.5,
    // 0.87), and atan2(-0.5, 0.87) is -30 again.
    auto lean = [body] {
        const Vec3 up = body->transform.localRotation * Vec3{0.0f, 1.0f, 0.0f};
        return std::atan2(-up.x, up.y) * Mathf::Rad2Deg;
    };
    struct Case {
        Vec2 tip;
        float lean;
    };
    // At -30 the far end of the 8 units is 4 to the right and 6.93 up. From x = 4.5 that reaches
    // 8.5, past the edge at 5.625, so the lean becomes 30 and the end 0.5. From y = 8 it reaches
    // 14.93, past 10, so the body turns down to -150 and ends at 1.07.
    for (const Case c : {Case{{0.0f, 0.0f}, -30.0f}, Case{{4.5f, 0.0f}, 30.0f}, Case{{-4.5f, 0.0f}, -30.0f},
                         Case{{0.0f, 8.0f}, -150.0f}}) {
        SCOPED_TRACE(c.tip.x + c.tip.y);
        pencil->SetPosition(c.tip);
        Run(1.0f);
        EXPECT_NEAR(lean(), c.lean, 0.1f);
        const Vec3 end = body->transform.TransformPoint({0.0f, 8.0f, 0.0f});
        const Vec3 v = camera->WorldToViewportPoint(end);
        EXPECT_TRUE(v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f) << end.x << ", " << end.y;
    }
    // Turned over to the left, a lift goes left.
    pencil->SetPosition({4.5f, 0.0f});
    // The last case left the body pointing down, so it needs time to turn over to the left before
    // the lift.
    Run(0.5f);
    pencil->Lift({4.5f, 0.0f});
    Run(0.5f);
    ExpectNear(pencil->GetPosition(), {4.5f - PencilController::kLiftOffset, 0.0f});
}
