/*
 * Opens the settings panel and the pen set popup by simulated touch on the loaded play scene, and
 * checks that each catches touches while open and gives them up again once closed. A press first
 * waits until the control is tappable and then taps its centre on screen, so raycasting is tested
 * along with the button's own action. Whether a panel covers the picture is judged by what a
 * raycast at the middle of the screen hits. The last test compares screen rectangles and presses
 * nothing.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "player/AudioMaster.h"
#include "player/SettingsUIController.h"
#include "player/SkinPopup.h"
#include "tests/game/PlayTestSupport.h"

namespace {

// Starts from 999 so that a failed read which leaves db untouched cannot pass for the silence
// level in the tests.
float MusicDb() {
    float db = 999.0f;
    EXPECT_TRUE(AudioMaster::GetInstance().audioMixer->GetFloat("MusicVolume", db));
    return db;
}

// The comparisons are strict, so rectangles that just share an edge do not overlap: spans 0 to 10
// and 10 to 20 fail the test 10 < 10.
bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

// The settings and pen set panels as the play screen offers them, pressed by touch.
class PlayPanelsTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        StartAt(1);
        ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    }
    // A touch at the control's centre, once a touch there would reach it.
    void Press(const eng::Button* button) {
        // A failed ASSERT leaves this helper and not the calling test, so the checks after a
        // failed press still run and may fail in its wake.
        ASSERT_TRUE(button);
        ASSERT_TRUE(player->WaitTappable(button, 5.0f)) << button->gameObject().name << ": " << player->LastFailure();
        harness->Tap(ScriptedPlayer::ScreenCenter(*button));
    }
    // Looks under the panel's "Box" child and gives null when the box, the named child or its
    // button is absent; Press then reports the null.
    eng::Button* Control(eng::Component& panel, const char* name) {
        eng::GameObject* box = panel.gameObject().FindChild("Box");
        eng::GameObject* o = box ? box->FindChild(name) : nullptr;
        return o ? o->GetComponent<eng::Button>() : nullptr;
    }
    eng::Graphic* HitAt(eng::Vec2 screen) {
        return harness->GetEngine().GetSystem<eng::CanvasSystem>().Raycast(screen);
    }
    // The hit may be the panel's own graphic or one anywhere beneath it. A raycast that hits
    // nothing counts as not covered.
    bool Covers(eng::Component& panel, eng::Vec2 screen) {
        eng::Graphic* hit = HitAt(screen);
        return hit && (&hit->gameObject() == &panel.gameObject() || hit->gameObject().IsChildOf(&panel.gameObject()));
    }
    eng::Vec2 Middle() {
        const auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
        return {static_cast<float>(rs.ScreenWidth()) * 0.5f, static_cast<float>(rs.ScreenHeight()) * 0.5f};
    }
};

TEST_F(PlayPanelsTest, SettingsButtonOpensThePanelWhoseMusicToggleAndCloseWork) {
    SettingsUIController* panel = Scene().settingsPanel.Get();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(Covers(*panel, Middle())) << "a hidden panel takes no touch";

    Press(Scene().settingsButton.Get());
    // Waits out the fade-in, since the checks that follow are about the fully open panel.
    ASSERT_TRUE(harness->RunUntil([panel] { return panel->canvasGroup->alpha >= 1.0f; }, 2.0f));
    EXPECT_TRUE(panel->gameObject().ActiveSelf());
    EXPECT_TRUE(panel->CanClose());
    EXPECT_TRUE(Covers(*panel, Middle())) << "the open panel keeps touches off the picture";

    ASSERT_TRUE(panel->enabledMusicButton && panel->enabledMusicButton->ActiveSelf());
    // The toggle is a pair of objects of which one is active: pressing the enabled one mutes the
    // music, hides it and shows the disabled one.
    Press(panel->enabledMusicButton->GetComponent<eng::Button>());
    EXPECT_FLOAT_EQ(MusicDb(), eng::AudioMixer::kSilenceDb);
    EXPECT_FALSE(OptionSettings::musicEnabled);
    EXPECT_FALSE(panel->enabledMusicButton->ActiveSelf());
    EXPECT_TRUE(panel->disabledMusicButton->ActiveSelf());

    Press(Control(*panel, "Close"));
    // Checked before the wait for the panel to go inactive, so touches must be let through as soon
    // as closing starts and not when it ends.
    EXPECT_FALSE(Covers(*panel, Middle())) << "touches pass while it fades out";
    ASSERT_TRUE(harness->RunUntil([panel] { return !panel->gameObject().ActiveSelf(); }, 2.0f));
    EXPECT_FLOAT_EQ(MusicDb(), eng::AudioMixer::kSilenceDb) << "closing keeps the choice";
    EXPECT_TRUE(player->IsTappable(Scene().settingsButton.Get()));
}

TEST_F(PlayPanelsTest, PenSetButtonOpensThePopupAndItsCloseClosesIt) {
    SkinPopup* popup = Scene().skinPopup.Get();
    ASSERT_TRUE(popup);
    EXPECT_EQ(Controller().skinPopup.Get(), popup);
    EXPECT_FALSE(Covers(*popup, Middle()));

    Press(Scene().skinButton.Get());
    // CanClose turning true marks the end of the opening, so both canvas groups must be at full
    // alpha by then.
    ASSERT_TRUE(harness->RunUntil([popup] { return popup->CanClose(); }, 3.0f));
    EXPECT_FLOAT_EQ(popup->canvasGroup->alpha, 1.0f);
    EXPECT_FLOAT_EQ(popup->penSetCanvasGroup->alpha, 1.0f);
    EXPECT_TRUE(Covers(*popup, Middle()));

    Press(Control(*popup, "Close"));
    ASSERT_TRUE(harness->RunUntil([popup] { return !popup->gameObject().ActiveSelf(); }, 2.0f));
    EXPECT_TRUE(player->IsTappable(Scene().skinButton.Get()));
}

// The corner buttons sit clear of every other play control.
TEST_F(PlayPanelsTest, CornerButtonsOverlapNoOtherControl) {
    auto rectOf = [](const eng::Button* b) {
        return b->gameObject().GetComponent<eng::RectTransform>()->GetScreenRect();
    };
    // Line mode means the play sequence has reached its first outline, so the rectangles are those
    // of actual play.
    ASSERT_TRUE(harness->RunUntil([this] { return Controller().CurrentDrawMode() == DrawMode::Line; }, 5.0f));
    const eng::Button* corners[] = {Scene().settingsButton.Get(), Scene().skinButton.Get()};
    std::vector<const eng::Button*> others = {Scene().doneButton.Get(), Scene().backButton.Get()};
    for (const auto& b : Scene().colorButtons) others.push_back(b.Get());
    const eng::Rect label = Scene().playUI->textLevel->GetRectTransform()->GetScreenRect();
    for (const eng::Button* corner : corners) {
        ASSERT_TRUE(corner);
        const eng::Rect r = rectOf(corner);
        EXPECT_FALSE(Overlap(r, label)) << corner->gameObject().name << " over the level label";
        for (const eng::Button* other : others)
            EXPECT_FALSE(Overlap(r, rectOf(other)))
                << corner->gameObject().name << " over " << other->gameObject().name;
    }
}
