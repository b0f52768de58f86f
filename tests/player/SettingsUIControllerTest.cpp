/*
 * Runs the settings panel inside a live engine, frame by frame, and checks what a player would
 * notice: which button of each pair is shown, the mixer levels and how far the fade has got. The
 * options, the audio master and the preference store are static, so the fixture clears them around
 * each test and can drop them together with the engine to imitate a restart over the same storage.
 * The usual order is to store values, call Build, call Open to run the fade to its end, and only
 * then use setters, buttons or Close.
 */
#include "player/SettingsUIController.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceBackend.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "player/AudioMaster.h"
#include "player/OneShotUIAudioHandler.h"
#include "player/OptionSettings.h"
#include "player/SerializeEventHandler.h"
#include "player/UserData.h"
#include "player/Vibration.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using eng::PreferenceStore;
using eng::Vec2;

namespace {

// Storage that starts empty and records every flush.
class FlushLog final : public eng::PreferenceBackend {
public:
    // The list is borrowed from the fixture, so flushes outlive this object and a second FlushLog
    // over the same list finds what the first one wrote.
    explicit FlushLog(std::vector<std::string>& writes) : writes(writes) {}
    // Hands back the newest flush, as a file would hold its last contents; before the first flush
    // it reports that nothing is stored.
    ReadStatus Read(std::string& text) override {
        if (writes.empty()) return ReadStatus::Missing;
        text = writes.back();
        return ReadStatus::Found;
    }
    bool Write(const std::string& text) override {
        writes.push_back(text);
        return true;
    }
    std::optional<std::string> KeepAside() override { return std::nullopt; }
    std::string Describe() const override { return "flush log"; }

private:
    std::vector<std::string>& writes;
};

// Frames of 1/64 s, so a 0.25 s fade takes exactly 16 of them.
constexpr float kDt = 1.0f / 64.0f;
// 1/64 is a power of two, so sixteen additions reach 0.25 without rounding and the fade cannot
// slip to a 17th frame.
constexpr int kFadeFrames = 16;

// The panel as the play screen builds it, over a store that records flushes.
class SettingsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The statics may still hold what an earlier test in this binary left behind.
        ForgetProcess();
        eng::Font::SetDefaultPath(SB_SOURCE_DIR "/content/fonts/DejaVuSans-Bold.ttf");
        PreferenceStore::UseBackend(std::make_unique<FlushLog>(writes));
        // One test overwrites both values, which are global, so the originals are kept for
        // TearDown.
        savedVersion = eng::Application::Version();
        savedDevice = eng::Application::GraphicsDeviceName();
    }
    void TearDown() override {
        // The engine goes first, so that its objects are gone before the statics are reset.
        engine.reset();
        ForgetProcess();
        // FlushLog refers to writes, a member of this fixture, so the store has to move to another
        // backend before the fixture is destroyed.
        PreferenceStore::UseMemory();
        PreferenceStore::DeleteAll();
        eng::Application::SetVersion(savedVersion);
        eng::Application::SetGraphicsDeviceName(savedDevice);
    }
    static void ForgetProcess() {
        UserData::Unload();
        OptionSettings::Reset();
        AudioMaster::ReleaseInstance();
        Vibration::Reset();
    }
    // A new process over the same storage.
    void Restart() {
        // Follows the order of TearDown. The new backend reads the same list of flushes, so the
        // next run starts from the last flushed text.
        engine.reset();
        ForgetProcess();
        PreferenceStore::UseBackend(std::make_unique<FlushLog>(writes));
        engine = std::make_unique<eng::Engine>();
        // The old panel went with its engine; the pointer stays null until Build is called again.
        panel = nullptr;
    }
    SettingsUIController* Build() {
        eng::GameObject* canvas = eng::GameObject::Create("Canvas");
        canvas->AddComponent<eng::Canvas>();
        panel = SettingsUIController::Create(*canvas);
        return panel;
    }
    // Opens the panel and lets the fade-in finish.
    void Open() {
        panel->Show();
        Frames(kFadeFrames);
        // A failed ASSERT in a helper only leaves the helper: the failure is recorded, but the
        // calling test runs on.
        ASSERT_TRUE(panel->CanClose());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kDt);
    }
    static float Db(const char* parameter) {
        // 999 is no level used here, so a lookup that leaves db untouched also fails the caller's
        // comparison.
        float db = 999.0f;
        EXPECT_TRUE(AudioMaster::GetInstance().audioMixer->GetFloat(parameter, db));
        return db;
    }
    // A null reference counts as hidden, so only the checks that expect true prove that a button
    // exists.
    static bool Shown(const eng::Ref<eng::GameObject>& button) { return button && button->ActiveSelf(); }
    eng::Button* ButtonOf(const eng::Ref<eng::GameObject>& object) const {
        return object ? object->GetComponent<eng::Button>() : nullptr;
    }

    std::vector<std::string> writes;
    // Built along with the fixture, thus before SetUp runs. It is a pointer so that Restart can
    // destroy and replace it in the middle of a test.
    std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
    SettingsUIController* panel = nullptr;
    std::string savedVersion, savedDevice;
};

// The three ints are raw stored values rather than flags, so that values besides 0 and 1 can be
// tried. A group that is on sits at 0 dB, one that is off at -80 dB.
struct StartCase {
    const char* what;
    int music, sound, vibrate;
    float musicDb, effectDb;
};

TEST_F(SettingsPanelTest, FirstOpeningShowsTheStoredOptions) {
    const StartCase cases[] = {
        {"all on", 1, 1, 1, 0.0f, 0.0f},
        {"music off", 0, 1, 1, -80.0f, 0.0f},
        {"sound and vibration off", 1, 0, 0, 0.0f, -80.0f},
        {"a stored 2 counts as off", 2, 2, 2, -80.0f, -80.0f},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        PreferenceStore::SetInt("music", c.music);
        PreferenceStore::SetInt("sound", c.sound);
        PreferenceStore::SetInt("vibrate", c.vibrate);
        // Restart brings in a backend that knows only flushed text, so the values have to be
        // flushed before it.
        PreferenceStore::Save();
        Restart();
        Build();
        EXPECT_FALSE(panel->gameObject().ActiveSelf()) << "built hidden";
        Open();
        // Only exactly 1 means on. In the last row the stored 2 therefore shows the disabled
        // button of each pair and puts both groups at -80 dB.
        EXPECT_EQ(Shown(panel->enabledMusicButton), c.music == 1);
        EXPECT_EQ(Shown(panel->disabledMusicButton), c.music != 1);
        EXPECT_EQ(Shown(panel->enabledSoundButton), c.sound == 1);
        EXPECT_EQ(Shown(panel->disabledSoundButton), c.sound != 1);
        EXPECT_EQ(Shown(panel->enabledVibrationButton), c.vibrate == 1);
        EXPECT_EQ(Shown(panel->disabledVibrationButton), c.vibrate != 1);
        EXPECT_FLOAT_EQ(Db("MusicVolume"), c.musicDb);
        EXPECT_FLOAT_EQ(Db("EffectVolume"), c.effectDb);
    }
}

TEST_F(SettingsPanelTest, VersionLineJoinsVersionAndGraphicsDevice) {
    eng::Application::SetVersion("1.4.2");
    eng::Application::SetGraphicsDeviceName("llvmpipe (LLVM 15.0.6, 256 bits)");
    Build();
    Open();
    ASSERT_TRUE(panel->textInfo);
    // The pieces are joined as "v", version, "-", device; the spaces and brackets in the device
    // name are kept as they are.
    EXPECT_EQ(panel->textInfo->GetText(), "v1.4.2-llvmpipe (LLVM 15.0.6, 256 bits)");
}

// Member pointers let one loop drive all three switches. The option field points at the static
// flag itself, so it is read afresh after each call.
struct ToggleCase {
    const char* what;
    void (SettingsUIController::*setter)(bool);
    bool flag;
    bool* option;
    eng::Ref<eng::GameObject> SettingsUIController::*onButton;
    eng::Ref<eng::GameObject> SettingsUIController::*offButton;
    float musicDb, effectDb; // the levels right after the call
};

TEST_F(SettingsPanelTest, EachSetterFlipsItsFlagItsButtonsAndOnlyItsGroup) {
    using S = SettingsUIController;
    // The rows build on each other, because one panel goes through all of them: "sound off" leaves
    // the effect level at -80 dB, the vibration row still expects that, and "sound on again"
    // brings it back to 0. Reordering rows means reworking their levels.
    const ToggleCase cases[] = {
        {"music off", &S::SetMusicEnabled, false, &OptionSettings::musicEnabled, &S::enabledMusicButton,
         &S::disabledMusicButton, -80.0f, 0.0f},
        {"music on again", &S::SetMusicEnabled, true, &OptionSettings::musicEnabled, &S::enabledMusicButton,
         &S::disabledMusicButton, 0.0f, 0.0f},
        {"sound off", &S::SetSoundEnabled, false, &OptionSettings::soundEnabled, &S::enabledSoundButton,
         &S::disabledSoundButton, 0.0f, -80.0f},
        {"vibration off leaves the mixer alone", &S::SetVibrationEnabled, false, &OptionSettings::vibrateEnabled,
         &S::enabledVibrationButton, &S::disabledVibrationButton, 0.0f, -80.0f},
        {"sound on again", &S::SetSoundEnabled, true, &OptionSettings::soundEnabled, &S::enabledSoundButton,
         &S::disabledSoundButton, 0.0f, 0.0f},
        {"vibration on", &S::SetVibrationEnabled, true, &OptionSettings::vibrateEnabled, &S::enabledVibrationButton,
         &S::disabledVibrationButton, 0.0f, 0.0f},
    };
    Build();
    Open();
    // g++'s sanitizer misreads a member-function pointer called straight on a
    // fixture member, so the call goes through a local.
    SettingsUIController* const p = panel;
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.what);
        (p->*c.setter)(c.flag);
        EXPECT_EQ(*c.option, c.flag);
        EXPECT_EQ(Shown(p->*c.onButton), c.flag);
        EXPECT_EQ(Shown(p->*c.offButton), !c.flag);
        EXPECT_FLOAT_EQ(Db("MusicVolume"), c.musicDb) << "at once, without a frame";
        EXPECT_FLOAT_EQ(Db("EffectVolume"), c.effectDb);
        // Both groups would change together if a switch touched the master level, so it has to
        // stay at 0 throughout.
        EXPECT_FLOAT_EQ(Db("MasterVolume"), 0.0f);
    }
}

TEST_F(SettingsPanelTest, PressingTheShownButtonSwitchesTheOption) {
    Build();
    Open();
    ASSERT_NE(ButtonOf(panel->enabledMusicButton), nullptr);
    // The visible button stands for the present state, so pressing the enabled one turns the
    // option off and brings up its partner.
    ButtonOf(panel->enabledMusicButton)->Press();
    EXPECT_FALSE(OptionSettings::musicEnabled);
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -80.0f);
    ASSERT_TRUE(Shown(panel->disabledMusicButton));
    ButtonOf(panel->disabledMusicButton)->Press();
    EXPECT_TRUE(OptionSettings::musicEnabled);
    EXPECT_FLOAT_EQ(Db("MusicVolume"), 0.0f);

    ButtonOf(panel->enabledVibrationButton)->Press();
    EXPECT_FALSE(OptionSettings::vibrateEnabled);
    EXPECT_TRUE(Shown(panel->disabledVibrationButton));
}

TEST_F(SettingsPanelTest, ButtonsClickOnceThroughTheInterfaceSoundHandler) {
    eng::GameObject* sounds = engine->CreateObject("UISounds");
    auto* source = sounds->AddComponent<eng::AudioSource>();
    // A source that started by itself would add a voice and spoil the counts below.
    source->playOnAwake = false;
    sounds->AddComponent<OneShotUIAudioHandler>()->audioSource = source;
    // 4800 samples at 48000 Hz last 0.1 s. No frame runs between the press and the count, so the
    // click cannot have ended by then.
    auto click = eng::AudioClip::Create("click", 4800, 1, 48000);

    eng::GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    // Build passes no clip, so this test creates the panel itself.
    panel = SettingsUIController::Create(*canvas, click);
    Open();
    eng::AudioSystem& audio = engine->GetSystem<eng::AudioSystem>();
    ASSERT_EQ(audio.ActiveVoiceCount(), 0);
    // This press also switches the effects off, yet its own click must still take a voice.
    ButtonOf(panel->enabledSoundButton)->Press();
    EXPECT_FALSE(OptionSettings::soundEnabled);
    EXPECT_EQ(source->clip, click);
    EXPECT_EQ(audio.ActiveVoiceCount(), 1) << "one click, not two";
}

TEST_F(SettingsPanelTest, TogglesReachTheStoreOnlyAtPauseAndAreLostIfKilledFirst) {
    // The pause notification reaches the options through this component. It is destroyed with the
    // engine, so each run after a Restart adds its own.
    engine->CreateObject("Serializer")->AddComponent<SerializeEventHandler>();
    Build();
    Open();
    panel->SetMusicEnabled(false);
    panel->SetVibrationEnabled(false);
    Frames(5);
    EXPECT_TRUE(writes.empty()) << "switching stores nothing";
    // The key is missing even from the store's memory, so a flush made for another reason could
    // not carry the switch out either.
    EXPECT_FALSE(PreferenceStore::HasKey("music"));

    // Killed before any pause: the next run comes back with everything on.
    Restart();
    engine->CreateObject("Serializer")->AddComponent<SerializeEventHandler>();
    Build();
    Open();
    EXPECT_TRUE(OptionSettings::musicEnabled);
    EXPECT_TRUE(Shown(panel->enabledMusicButton));
    EXPECT_FLOAT_EQ(Db("MusicVolume"), 0.0f);

    panel->SetSoundEnabled(false);
    engine->NotifyPause(true);
    ASSERT_EQ(writes.size(), 1u);
    // The fallback -1 tells a missing key from a stored 0. One flush covers the untouched options
    // too: music is written as 1.
    EXPECT_EQ(PreferenceStore::GetInt("sound", -1), 0);
    EXPECT_EQ(PreferenceStore::GetInt("music", -1), 1);

    Restart();
    engine->CreateObject("Serializer")->AddComponent<SerializeEventHandler>();
    Build();
    Open();
    EXPECT_FALSE(OptionSettings::soundEnabled);
    EXPECT_TRUE(Shown(panel->disabledSoundButton));
    EXPECT_FLOAT_EQ(Db("EffectVolume"), -80.0f);
}

TEST_F(SettingsPanelTest, CloseIsRefusedUntilTheFadeInEnds) {
    Build();
    eng::RectTransform* rect = panel->rect.Get();
    eng::CanvasGroup* group = panel->canvasGroup.Get();
    ASSERT_TRUE(rect && group);
    // Taken before Show, which moves the panel to its hidden position at once.
    const Vec2 start = rect->anchoredPosition;
    panel->Show();
    EXPECT_EQ(panel->StartAnchoredPosition(), start);
    EXPECT_EQ(panel->HiddenAnchoredPosition(), start + Vec2(0.0f, 100.0f));
    EXPECT_EQ(rect->anchoredPosition, start + Vec2(0.0f, 100.0f));
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);

    Frames(kFadeFrames / 2);
    // Half-way through the default out-quad ease: three quarters done.
    EXPECT_NEAR(group->alpha, 0.75f, 1e-5f);
    // The offset shrinks along the same curve: 100 * (1 - 0.75) = 25.
    EXPECT_NEAR(rect->anchoredPosition.y, start.y + 25.0f, 1e-3f);
    panel->Close();
    EXPECT_TRUE(panel->gameObject().ActiveSelf());

    // 8 + 7 = 15 of 16 frames, so the refusal is checked right up to the last frame before the
    // end.
    Frames(kFadeFrames / 2 - 1);
    EXPECT_FALSE(panel->CanClose());
    panel->Close();
    Frames(1);
    EXPECT_TRUE(panel->CanClose()) << "the refused closes left the opening alone";
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(rect->anchoredPosition, start);

    panel->Close();
    EXPECT_FALSE(panel->CanClose());
    Frames(kFadeFrames / 2);
    // The fade-out follows the same ease: half-way it is three quarters done, leaving 1 - 0.75 =
    // 0.25 of the opacity and 75 of the 100 units of offset.
    EXPECT_NEAR(group->alpha, 0.25f, 1e-5f);
    EXPECT_NEAR(rect->anchoredPosition.y, start.y + 75.0f, 1e-3f);
    Frames(kFadeFrames / 2);
    EXPECT_FALSE(panel->gameObject().ActiveSelf());
    EXPECT_EQ(rect->anchoredPosition, start + Vec2(0.0f, 100.0f));
}

TEST_F(SettingsPanelTest, ShowingWhileClosingKeepsThePanelOpen) {
    Build();
    Open();
    panel->Close();
    Frames(kFadeFrames / 2);
    panel->Show();
    // The interrupted fade-out had 8 frames left. Running 32 gives it ample time to hide the panel
    // if it were still alive.
    Frames(kFadeFrames * 2);
    EXPECT_TRUE(panel->gameObject().ActiveSelf()) << "the old fade-out did not complete";
    EXPECT_FLOAT_EQ(panel->canvasGroup->alpha, 1.0f);
    EXPECT_EQ(panel->rect->anchoredPosition, panel->StartAnchoredPosition());
    EXPECT_TRUE(panel->CanClose());
}

TEST_F(SettingsPanelTest, StartRunsOncePerPanel) {
    Build();
    Open();
    panel->SetMusicEnabled(false);
    panel->Close();
    // Lets the fade-out end, so that the next Open is a true reopening and not a show during
    // closing.
    Frames(kFadeFrames);
    // The flag changes behind the panel's back; reopening does not re-read it.
    OptionSettings::musicEnabled = true;
    Open();
    EXPECT_TRUE(Shown(panel->disabledMusicButton));
    // The level is still the one SetMusicEnabled gave, although the flag now says on.
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -80.0f);
}

} // namespace
