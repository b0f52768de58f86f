/*
 * Drives the play screen's own methods inside a loaded scene and checks what they leave visible,
 * open to touches or reported through callbacks. The scene runs one level with a single area, and
 * a test starts once loading has ended. Fades and panel timings are checked by running the engine
 * for a set time and then reading alphas, raycast flags and active states. The durations in the
 * tests are therefore tied to the screen's timings, and a changed fade length moves the checks
 * with it.
 */
#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "presentation/ParticleSystemGroup.h"
#include "tests/game/PlayTestSupport.h"

using eng::Color;

// The play screen of the real scene, driven directly.
class PlayScreenTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        StartWith({testlevels::Simple(1)});
        ASSERT_TRUE(player->WaitForLoading());
        ui = Scene().playUI.Get();
        // Takes the place of the handler that was set, so a choice in these tests ends up in
        // `picked` and does not start colouring in the controller.
        ui->OnColorChoosen = [this](Color c) { picked.push_back(c); };
    }
    eng::GameObject& Buttons() { return ui->colorButtonsCanvasGroup->gameObject(); }
    eng::Image& Done() { return *ui->drawColorDoneButton; }

    PlayUIController* ui = nullptr;
    std::vector<Color> picked;
};

TEST_F(PlayScreenTest, ChooseColorPicksTheSecondForOneAndTheThirdForAnythingElse) {
    const Color a{1, 0, 0, 1}, b{0, 1, 0, 1}, c{0, 0, 1, 1};
    ui->SetColors(a, b, c);
    EXPECT_EQ(ui->imageColorButtonA->GetColor(), a);
    EXPECT_EQ(ui->imageColorButtonC->GetColor(), c);
    // The indexes 7 and -1 lie outside the three buttons on either side and still give the third
    // colour: it is the fallback, not the result of a range check.
    const std::pair<int, Color> cases[] = {{0, a}, {1, b}, {2, c}, {7, c}, {-1, c}};
    for (const auto& [index, expected] : cases) {
        // Emptied for each case, so a size of one proves that a single choice makes exactly one
        // call.
        picked.clear();
        ui->ChooseColor(index);
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0], expected) << index;
    }
}

TEST_F(PlayScreenTest, ChoosingWithoutACallbackStillHidesTheButtons) {
    ui->OnColorChoosen = nullptr;
    ui->ShowColorButtons();
    // Long enough for the fade-in: the next test finds touches still blocked at 0.2 s and accepted
    // at 0.35 s.
    harness->RunSeconds(0.35f);
    ASSERT_TRUE(ui->colorButtonsCanvasGroup->blocksRaycasts);
    ui->ChooseColor(0);
    EXPECT_FALSE(ui->colorButtonsCanvasGroup->blocksRaycasts) << "no second pick during the fade";
    harness->RunSeconds(0.25f);
    EXPECT_FALSE(Buttons().ActiveSelf());
}

TEST_F(PlayScreenTest, ColourButtonsTakeTouchesOnlyOnceFadedIn) {
    ui->ShowColorButtons();
    EXPECT_TRUE(Buttons().ActiveSelf());
    EXPECT_FALSE(ui->colorButtonsCanvasGroup->blocksRaycasts);
    harness->RunSeconds(0.2f);
    EXPECT_FALSE(ui->colorButtonsCanvasGroup->blocksRaycasts);
    harness->RunSeconds(0.15f);
    EXPECT_TRUE(ui->colorButtonsCanvasGroup->blocksRaycasts);
    EXPECT_EQ(ui->colorButtonsCanvasGroup->alpha, 1.0f);
    // A hide right after a show wins: the group goes.
    ui->ShowColorButtons();
    ui->HideColorButtons();
    harness->RunSeconds(0.35f);
    EXPECT_FALSE(Buttons().ActiveSelf());
}

TEST_F(PlayScreenTest, DoneButtonFadesAndStopsWhereItIs) {
    ASSERT_FALSE(Done().gameObject().ActiveSelf());
    ui->SetColorDrawDoneButtonEnabled(false);
    // A third of a second, so that a fade started by mistake would have time to show.
    Step(20);
    EXPECT_FALSE(Done().gameObject().ActiveSelf()) << "disabling an inactive button does nothing";

    ui->SetColorDrawDoneButtonEnabled(true);
    EXPECT_TRUE(Done().gameObject().ActiveSelf());
    harness->RunSeconds(0.3f);
    EXPECT_EQ(Done().GetColor().a, 1.0f);

    ui->SetColorDrawDoneButtonEnabled(false);
    // Six frames are 0.1 s. The two assertions below make sure that this lands inside the
    // fade-out, because the rest of the test means nothing at alpha 0 or 1.
    Step(6);
    const float midFade = Done().GetColor().a;
    ASSERT_GT(midFade, 0.0f);
    ASSERT_LT(midFade, 1.0f);
    // Enabling while active only stops the fade-out where it is.
    ui->SetColorDrawDoneButtonEnabled(true);
    harness->RunSeconds(0.5f);
    EXPECT_TRUE(Done().gameObject().ActiveSelf());
    // Compared exactly: enabling must leave the alpha where the fade-out stopped, without fading
    // back up to 1.
    EXPECT_EQ(Done().GetColor().a, midFade);
}

TEST_F(PlayScreenTest, LevelLabelIsNeverPadded) {
    for (const auto& [level, text] :
         {std::pair{1, "LEVEL 1"}, std::pair{12, "LEVEL 12"}, std::pair{130, "LEVEL 130"}}) {
        ui->SetLevel(level);
        EXPECT_EQ(ui->textLevel->GetText(), text);
    }
}

TEST_F(PlayScreenTest, WinPanelComesInWithItsButtonsLast) {
    ui->HidePlay();
    ui->ShowWin();
    EXPECT_TRUE(ui->levelCompletedPanel->ActiveSelf());
    EXPECT_TRUE(ui->levelCompleteSFX->isPlaying());
    EXPECT_TRUE(ui->confettiVFX->systems[0]->isPlaying());
    eng::CanvasGroup& top = *ui->levelCompletedTopCanvasGroup;
    eng::CanvasGroup& bottom = *ui->levelCompletedBottomCanvasGroup;
    EXPECT_EQ(top.alpha, 0.0f);
    EXPECT_EQ(bottom.alpha, 0.0f);
    harness->RunSeconds(0.4f);
    EXPECT_TRUE(top.blocksRaycasts);
    EXPECT_EQ(top.alpha, 1.0f);
    harness->RunSeconds(0.35f);
    // This is 0.4 + 0.35 = 0.75 s after the win, the moment at which the swell's vertical scale is
    // sampled. Moving either wait breaks the comparison.
    EXPECT_FLOAT_EQ(top.gameObject().GetChild(0)->transform.localScale.y, PlayUIController::kWinTopSwellY);
    harness->RunSeconds(1.5f); // 2.25 s after the win
    EXPECT_FALSE(bottom.blocksRaycasts);
    EXPECT_FALSE(player->IsTappable(Scene().nextButton.Get()));
    harness->RunSeconds(0.3f); // 2.55 s
    EXPECT_TRUE(bottom.blocksRaycasts);
    EXPECT_TRUE(player->IsTappable(Scene().nextButton.Get()));
    EXPECT_FALSE(ui->playTopCanvasGroup->gameObject().ActiveSelf());
}

TEST_F(PlayScreenTest, NextCallsTheControllerBeforeSwappingThePanels) {
    ui->HidePlay();
    ui->ShowWin();
    harness->RunSeconds(0.3f);
    // Starts as false, so a callback that is not called fails the test as well.
    bool panelWhenCalled = false;
    int calls = 0;
    // Holds references to locals of this test, so it must not outlive them; it is cleared further
    // down.
    ui->OnNextLevel = [&] {
        ++calls;
        panelWhenCalled = ui->levelCompletedPanel->ActiveSelf();
    };
    ui->NextLevel();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(panelWhenCalled);
    EXPECT_FALSE(ui->levelCompletedPanel->ActiveSelf());
    EXPECT_TRUE(ui->playTopCanvasGroup->gameObject().ActiveSelf());
    ui->OnNextLevel = nullptr;
    ui->OnReplayLevel = nullptr;
    // Shown again so that the hiding done by ReplayLevel can be seen.
    ui->ShowWin();
    ui->ReplayLevel(); // unset callbacks are skipped
    EXPECT_FALSE(ui->levelCompletedPanel->ActiveSelf());
}
