/*
 * Checks the moves between outlines, areas and levels: next and replay with the advertisement
 * rule, step back in both draw modes, and the level jump of the debug overlay. Moves are made by
 * tapping the scene's buttons or by calling the play screen or the controller directly. Results
 * are read from the user record, the controller's indexes and instances, and the events kept by
 * the fake services. A reloaded level is recognised by comparing the level instance with a
 * reference taken before the move. Remote values and fake services have to be in place before the
 * scene starts.
 */
#include "engine/effects/ParticleSystem.h"
#include "presentation/ParticleSystemGroup.h"
#include "area/ColorArea.h"
#include "engine/input/Input.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "game/level/LevelController.h"
#include "outline/MasterOutline.h"
#include "services/AdManager.h"
#include "tests/game/PlayTestSupport.h"

namespace {

// Looked up during static initialisation, before a test has made an engine.
const int kColorId = eng::Shader::PropertyToID("_Color");

} // namespace

// --- next and replay, and the advertisement rule ---

class AdRuleTest : public PlayFixture {
protected:
    // The base SetUp resets the remote values, so the overrides must come after it. With the
    // threshold at 3, the tests starting on level 2 are below it, and those on 3 and 5 are not.
    void SetUp() override {
        PlayFixture::SetUp();
        RemoteConfigControl::minLevelShowForceAds = 3;
        RemoteConfigControl::interstitialAds_Interval = 0;
        InstallFakes();
    }
    // Starts on `level` and lets the ad manager's start-up delay pass.
    void StartReady(int level) {
        StartWith({testlevels::Simple(1), testlevels::Simple(2), testlevels::Simple(3)}, level);
        harness->RunSeconds(AdManager::kStartDelaySeconds + 0.5f);
    }
    std::vector<fakes::Analytics::Event> AdStatus() const { return analytics->Named("ad_status"); }
};

TEST_F(AdRuleTest, BelowTheThresholdNextLoadsAtOnceWithoutAnAdvertisement) {
    StartReady(2);
    const eng::Ref<LevelController> before = Controller().levelInstance;
    // There is no step between the call and the checks, because below the threshold the new level
    // is in place when NextLevel returns.
    Scene().playUI->NextLevel();
    EXPECT_EQ(UserData::current->level, 3);
    EXPECT_FALSE(Controller().levelInstance == before);
    EXPECT_TRUE(ads->shows.empty());
    // Gives a late event a few frames to arrive before its absence is checked.
    Step(5);
    EXPECT_TRUE(AdStatus().empty());
}

TEST_F(AdRuleTest, AtTheThresholdNextWaitsForTheAdvertisementToClose) {
    StartReady(3);
    const eng::Ref<LevelController> before = Controller().levelInstance;
    Scene().playUI->NextLevel();
    // Showing the advertisement and logging it may take a few frames, unlike the immediate change
    // below the threshold.
    Step(3);
    ASSERT_EQ(ads->shows.size(), 1u);
    EXPECT_EQ(ads->shows[0].format, sdk::AdFormat::Interstitial);
    // The old level stays behind the advertisement until it closes.
    EXPECT_EQ(UserData::current->level, 3);
    EXPECT_TRUE(Controller().levelInstance == before);
    // The event is already there while the advertisement is still open, so it reports the showing
    // and not the closing.
    const auto status = AdStatus();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].Text("action_name"), "_force_ads");
    EXPECT_EQ(status[0].Text("status_Ad_position"), "next_level");
    EXPECT_EQ(status[0].Text("status_result"), "_succeed");

    ads->Close();
    // The level changes once the close has been handled, and one frame is enough for that.
    Step();
    EXPECT_EQ(UserData::current->level, 4);
    EXPECT_FALSE(Controller().levelInstance == before);
    EXPECT_TRUE(Controller().CanDraw()) << "the next play sequence has begun";
}

TEST_F(AdRuleTest, ReplayAtTheThresholdShowsReplayLevelAndKeepsTheNumber) {
    StartReady(5);
    const eng::Ref<LevelController> before = Controller().levelInstance;
    Scene().playUI->ReplayLevel();
    Step(3);
    ASSERT_EQ(ads->shows.size(), 1u);
    const auto status = AdStatus();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].Text("status_Ad_position"), "replay_level");
    ads->Close();
    Step();
    // The number stays while the instance is a new one: replay builds the same level afresh.
    EXPECT_EQ(UserData::current->level, 5);
    EXPECT_FALSE(Controller().levelInstance == before);
}

TEST_F(AdRuleTest, ReplayBelowTheThresholdReloadsAtOnce) {
    StartReady(2);
    const eng::Ref<LevelController> before = Controller().levelInstance;
    Scene().playUI->ReplayLevel();
    EXPECT_EQ(UserData::current->level, 2);
    EXPECT_FALSE(Controller().levelInstance == before);
    EXPECT_TRUE(ads->shows.empty());
}

// Starting on level 2 keeps advertisements out of it, so NextLevel switches at once, in the middle
// of the line sequence. If the old sequence lived on, both would react to the same finished
// outline and the index would run ahead.
TEST_F(AdRuleTest, NextBeforeTheWinStopsTheRunningSequence) {
    // The win panel is the only place next is offered; a call from anywhere
    // else must not leave the old sequence running on the cleared level.
    StartReady(2);
    ASSERT_TRUE(player->WaitForLoading());
    Controller().NextLevel();
    // The new level has two outlines. The cap of three rounds ends the loop if the mode does not
    // change.
    for (int i = 0; i < 3 && Controller().CurrentDrawMode() == DrawMode::Line; ++i) TraceOutline();
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Color);
    // 2 is one past the last outline index, which is where a single sequence stops.
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 2) << "one sequence, two outlines";
}

// The win's confetti does not fall on into the next level.
TEST_F(PlayFixture, MovingOnClearsTheConfetti) {
    StartWith({testlevels::Simple(1), testlevels::Simple(1)});
    ASSERT_TRUE(player->PlayLevel().won);
    // Kept across PressNext, so the test relies on the play screen outliving the change of level.
    const ParticleSystemGroup& confetti = *Scene().playUI->confettiVFX;
    auto live = [&confetti] {
        int n = 0;
        for (const auto& s : confetti.systems) n += s->particleCount();
        return n;
    };
    harness->RunSeconds(0.5f);
    // Particles must be in the air here, or the zero after the change of level would prove
    // nothing.
    ASSERT_GT(live(), 0);
    ASSERT_TRUE(player->PressNext()) << player->LastFailure();
    // Read straight after the press. The further half second and the emitting check then show that
    // no system starts again.
    EXPECT_EQ(live(), 0);
    harness->RunSeconds(0.5f);
    EXPECT_EQ(live(), 0);
    for (const auto& s : confetti.systems) EXPECT_FALSE(s->isEmitting());
}

// --- step back ---

class StepBackTest : public PlayFixture {
protected:
    // Two outlines and two areas, so index 1 is the last of both kinds and index 0 has a
    // successor.
    void SetUp() override {
        PlayFixture::SetUp();
        StartWith({testlevels::Simple(2)});
        ASSERT_TRUE(player->WaitForLoading());
    }
    // Goes through a real touch, so frames pass and the press runs through the same input path as
    // drawing does.
    void Back() { ASSERT_TRUE(player->Tap(Scene().backButton.Get())) << player->LastFailure(); }
    MasterOutline& Outline(int i) { return *Controller().MasterOutlineInstances()[static_cast<size_t>(i)]; }
    ColorArea& Area(int i) { return *Controller().ColorAreaInstances()[static_cast<size_t>(i)]; }
    float DecorAlpha() { return Controller().decorSpriteMaterial->GetColor(kColorId).a; }
    bool DecorShown() { return Controller().DecorSpriteRenderers()[0]->gameObject().ActiveSelf(); }
    eng::GameObject& ColorButtons() { return Scene().playUI->colorButtonsCanvasGroup->gameObject(); }
    // Stops with the colours on offer but none picked, so the area is untouched and drawing is not
    // yet enabled.
    void ToFirstArea() {
        TraceAllOutlines();
        ASSERT_TRUE(player->WaitTappable(Scene().colorButtons[0].Get(), 2.0f));
    }
    // Moves the finger right by 6 pixels a frame, from x = 360 to 474, and jumps back every
    // twentieth frame. The finger is lifted at the end, with two frames for the release to take
    // effect.
    void Rub(int frames) {
        harness->TouchDown(0, {360, 700});
        for (int i = 0; i < frames; ++i) {
            harness->TouchMove(0, {360.0f + 6.0f * static_cast<float>(i % 20), 700.0f});
            Step();
        }
        harness->TouchUp(0);
        Step(2);
    }
};

TEST_F(StepBackTest, OnTheUntouchedFirstOutlineRestartsIt) {
    Back();
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 0);
    // Compares addresses, so it must be the same outline object and not just an equal index.
    EXPECT_EQ(Controller().CurrentMasterOutline().Get(), &Outline(0));
    EXPECT_TRUE(Controller().CanDraw());
    // Tracing on to the next outline proves that the restarted sequence is running, beyond having
    // its index set back.
    TraceOutline();
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 1);
}

TEST_F(StepBackTest, OnAnUntouchedOutlineEmptiesThePreviousOne) {
    TraceOutline();
    ASSERT_EQ(Controller().currentMasterOutlineIndex(), 1);
    ASSERT_TRUE(Outline(0).IsCompleted());
    Back();
    // The second outline held nothing to empty, so the step goes to the one before it and clears a
    // finished drawing.
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 0);
    EXPECT_FALSE(Outline(0).IsCompleted());
    EXPECT_EQ(Outline(0).GetDrawLength(), 0.0f);
}

TEST_F(StepBackTest, OnAPartlyTracedOutlineEmptiesIt) {
    TraceOutline();
    harness->TouchDown(0, {360, 700});
    // The inner outline is a square with 80 units of edge, and 40 frames include the pencil's
    // drop, so it ends up partly traced. The two assertions below confirm that.
    Step(40);
    harness->TouchUp(0);
    Step(2);
    ASSERT_GT(Outline(1).GetDrawLength(), 0.0f);
    ASSERT_FALSE(Outline(1).IsCompleted());
    Back();
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 1);
    EXPECT_EQ(Outline(1).GetDrawLength(), 0.0f);
    EXPECT_TRUE(Outline(0).IsCompleted()) << "earlier outlines keep what was drawn";
    // One more trace reaches colour mode, so the first outline was not asked for again.
    TraceOutline();
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Color);
}

TEST_F(StepBackTest, OnTheFirstAreaBeforePaintingReturnsToTheLastOutline) {
    ToFirstArea();
    ASSERT_TRUE(DecorShown());
    Back();
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Line);
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 1);
    EXPECT_FALSE(Outline(1).IsCompleted());
    EXPECT_EQ(Outline(1).GetDrawLength(), 0.0f);
    EXPECT_TRUE(Outline(0).IsCompleted());
    // The decor fades out over 0.7 s, then goes; the colour buttons go too.
    EXPECT_NEAR(DecorAlpha(), 1.0f, 0.05f);
    // Half of the fade. The sprite object must stay active until the alpha has reached zero,
    // otherwise the decor would vanish at once.
    harness->RunSeconds(0.35f);
    EXPECT_GT(DecorAlpha(), 0.0f);
    EXPECT_TRUE(DecorShown());
    // 0.35 + 0.4 = 0.75 s in total, just past the end of the fade.
    harness->RunSeconds(0.4f);
    EXPECT_EQ(DecorAlpha(), 0.0f);
    EXPECT_FALSE(DecorShown());
    EXPECT_FALSE(ColorButtons().ActiveSelf());
}

// The press on step back itself paints nothing, so the area is still
// untouched and one tap goes back to the last outline.
TEST_F(StepBackTest, RightAfterAPickOneTapReturnsToTheLastOutline) {
    ToFirstArea();
    PickColor(0);
    Back();
    EXPECT_EQ(Area(0).GetDrawLength(), 0.0f) << "the tap painted no dab";
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Line);
    EXPECT_EQ(Controller().currentMasterOutlineIndex(), 1);
    EXPECT_EQ(Outline(1).GetDrawLength(), 0.0f);
}

TEST_F(StepBackTest, OnAnAreaHoldingPaintEmptiesItAndOffersItsColoursAgain) {
    ToFirstArea();
    PickColor(1);
    Rub(30);
    // The paint decides the outcome: on an untouched first area the same tap would return to the
    // last outline.
    ASSERT_GT(Area(0).GetDrawLength(), 0.0f);
    Back();
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Color);
    EXPECT_EQ(Controller().currentColorAreaIndex(), 0);
    EXPECT_EQ(Area(0).GetDrawLength(), 0.0f);
    // Drawing stays off until a colour is picked again.
    EXPECT_FALSE(Controller().CanDraw());
    // The switch to colouring runs again: the decor fades in over 0.4 s (from
    // the frame of the press, one frame ago).
    EXPECT_LT(DecorAlpha(), 0.25f);
    // 0.2 s lies inside the fade; the further 0.25 s bring it to 0.45 s, past its end.
    harness->RunSeconds(0.2f);
    EXPECT_GT(DecorAlpha(), 0.0f);
    EXPECT_LT(DecorAlpha(), 1.0f);
    harness->RunSeconds(0.25f);
    EXPECT_EQ(DecorAlpha(), 1.0f);
    EXPECT_TRUE(player->WaitTappable(Scene().colorButtons[2].Get(), 1.0f)) << "the colours are offered again";
}

TEST_F(StepBackTest, OnAnUntouchedSecondAreaEmptiesTheFirst) {
    ToFirstArea();
    ASSERT_TRUE(player->ColorCurrentArea(0)) << player->LastFailure();
    ASSERT_TRUE(Area(0).IsFilled());
    // The area is filled a little before the sequence moves on, so the test waits until the second
    // area is the current one.
    ASSERT_TRUE(harness->RunUntil([this] { return Controller().currentColorAreaIndex() == 1; }, 2.0f));
    Back();
    EXPECT_EQ(Controller().currentColorAreaIndex(), 0);
    // Filled, completed and drawn length are read separately, and step back has to clear all
    // three.
    EXPECT_FALSE(Area(0).IsFilled());
    EXPECT_FALSE(Area(0).IsCompleted());
    EXPECT_EQ(Area(0).GetDrawLength(), 0.0f);
    EXPECT_TRUE(player->WaitTappable(Scene().colorButtons[0].Get(), 1.0f));
}

// --- the level jump ---

class LevelJumpTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        StartWith({testlevels::Simple(1), testlevels::Simple(2), testlevels::Simple(3)}, 2);
        ASSERT_TRUE(player->WaitForLoading());
    }
    // The overlay must be visible, since the jump button cannot be tapped while it is hidden. The
    // text is set directly, without going through the keyboard.
    void Jump(const std::string& text) {
        Scene().levelField->SetText(text);
        ASSERT_TRUE(player->Tap(Scene().levelJumpButton.Get())) << player->LastFailure();
    }
};

TEST_F(LevelJumpTest, TheOverlayIsHiddenUntilF1) {
    EXPECT_FALSE(Scene().IsDebugOverlayVisible());
    EXPECT_FALSE(player->IsTappable(Scene().levelJumpButton.Get()));
    // Key down and key up go into separate frames, and the overlay has to stay after the release.
    harness->GetInput().QueueKey(eng::KeyCode::F1, true);
    Step();
    harness->GetInput().QueueKey(eng::KeyCode::F1, false);
    Step();
    EXPECT_TRUE(Scene().IsDebugOverlayVisible());
    EXPECT_TRUE(player->IsTappable(Scene().levelJumpButton.Get()));
}

TEST_F(LevelJumpTest, TypedNumbersAndTheirOutcomes) {
    struct Case {
        const char* text;
        int level; // afterwards
        bool reloads;
        const char* fieldAfter;
        const char* logged; // the parse line, or nullptr
    };
    // Three outcomes: a whole number of at least 1 is stored and reloads the scene, with spaces
    // and a plus sign allowed; 0 and -4 are parsed and the field is cleared, but the level stays;
    // text that is not a whole number is left in the field and logs no parse line.
    const Case cases[] = {
        {"12", 12, true, "", "int : 12"}, {" +7 ", 7, true, "", "int : 7"},  {"0", 2, false, "", "int : 0"},
        {"-4", 2, false, "", "int : -4"}, {"abc", 2, false, "abc", nullptr}, {"1.5", 2, false, "1.5", nullptr},
    };
    Scene().SetDebugOverlayVisible(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Put back for each case, because a successful jump before it has left 12 or 7 in the
        // record.
        UserData::current->level = 2;
        // The count runs on through the cases, so it is compared with its value just before the
        // jump.
        const int loads = harness->GetEngine().SceneLoadCount();
        eng::LogCapture log;
        Jump(c.text);
        EXPECT_TRUE(log.Contains(c.text)) << "the typed text is logged";
        if (c.logged) EXPECT_EQ(log.Count(c.logged), 1);
        else EXPECT_EQ(log.Count("int : "), 0);
        EXPECT_EQ(UserData::current->level, c.level);
        EXPECT_EQ(harness->GetEngine().SceneLoadCount(), loads + (c.reloads ? 1 : 0));
        if (c.reloads) {
            Step();
            // A reloaded scene starts with the overlay hidden, so it is shown again for the next
            // case's tap.
            Scene().SetDebugOverlayVisible(true);
            EXPECT_TRUE(Scene().levelField->GetText().empty()) << "a fresh scene";
        } else {
            EXPECT_EQ(Scene().levelField->GetText(), c.fieldAfter);
        }
    }
}

TEST_F(LevelJumpTest, AJumpLoadsTheLevelInAFreshScene) {
    Scene().SetDebugOverlayVisible(true);
    // This reference does not keep the controller alive; it tests false once the old scene is
    // gone.
    const eng::Ref<Script> old = Scene().script;
    // Typed through the keyboard into the focused field.
    Scene().levelField->ActivateInputField();
    // Queued text goes to the focused field, so the field has to be activated first.
    eng::EventSystem::Get().QueueTextInput("12");
    Step(2);
    EXPECT_EQ(Scene().levelField->GetText(), "12");
    ASSERT_TRUE(player->Tap(Scene().levelJumpButton.Get()));
    Step(2);
    EXPECT_FALSE(old) << "the controller went with the old scene";
    ASSERT_TRUE(Scene().script);
    EXPECT_EQ(UserData::current->level, 12);
    // Level 12 of three templates plays the third.
    EXPECT_EQ(Controller().levelInstance->gameObject().name, "test3");
    // Playing the level to a win shows that the fresh scene is fully wired up and not merely
    // loaded.
    EXPECT_TRUE(player->PlayLevel().won) << player->LastFailure();
}
