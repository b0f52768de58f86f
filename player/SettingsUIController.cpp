/*
 * Builds the settings panel and keeps its buttons, the options in memory and the mixer volumes in
 * step. Create assembles the objects and wires the buttons to the setters; Start passes the loaded
 * options through the same setters, so start-up and clicks share one path. Show and Close each run
 * a fade and a slide side by side. The canClose flag links them: the end of the opening fade sets
 * it and Close clears it, so a second Close during the closing fade does nothing.
 */
#include "player/SettingsUIController.h"
#include "engine/ui/UiBuilder.h"
#include "engine/app/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITween.h"
#include "player/AudioGroup.h"
#include "player/AudioMaster.h"
#include "player/OptionSettings.h"
#include "player/PanelButton.h"
#include <string>

using eng::GameObject;
using eng::Vec2;
using eng::ui::AddLabel;
using eng::ui::Place;

void SettingsUIController::Awake() { Capture(); }

void SettingsUIController::Capture() {
    // Fields filled after the component woke are picked up by the first Show.
    slide.Capture(rect.Get());
}

void SettingsUIController::Start() {
    // The options must be read before the setters run, because each setter writes its flag back
    // into them.
    OptionSettings::Initialize();
    audioMaster = &AudioMaster::GetInstance();
    SetTextInfo();
    // These calls store the value just read, so no option changes; they are made to bring the
    // button pairs and volumes into line with it.
    SetMusicEnabled(OptionSettings::musicEnabled);
    SetSoundEnabled(OptionSettings::soundEnabled);
    SetVibrationEnabled(OptionSettings::vibrateEnabled);
}

AudioMaster& SettingsUIController::Audio() {
    // A setter reached before the panel's first frame still has a mixer to drive.
    if (!audioMaster) audioMaster = &AudioMaster::GetInstance();
    return *audioMaster;
}

namespace {

// Switches both objects from one flag, so they cannot end up both shown or both hidden when both
// are set. An empty reference is skipped.
void ShowPair(const eng::Ref<GameObject>& onButton, const eng::Ref<GameObject>& offButton, bool flag) {
    if (onButton) onButton->SetActive(flag);
    if (offButton) offButton->SetActive(!flag);
}

} // namespace

void SettingsUIController::SetMusicEnabled(bool flag) {
    OptionSettings::musicEnabled = flag;
    ShowPair(enabledMusicButton, disabledMusicButton, flag);
    Audio().SetVolume(AudioGroup::Music, flag ? 1.0f : 0.0f);
}

void SettingsUIController::SetSoundEnabled(bool flag) {
    OptionSettings::soundEnabled = flag;
    ShowPair(enabledSoundButton, disabledSoundButton, flag);
    Audio().SetVolume(AudioGroup::Effect, flag ? 1.0f : 0.0f);
}

// Only the flag and the buttons change; unlike music and sound, there is no mixer volume to set.
void SettingsUIController::SetVibrationEnabled(bool flag) {
    OptionSettings::vibrateEnabled = flag;
    ShowPair(enabledVibrationButton, disabledVibrationButton, flag);
}

void SettingsUIController::SetTextInfo() {
    if (!textInfo) return;
    textInfo->SetText("v" + eng::Application::Version() + "-" + eng::Application::GraphicsDeviceName());
}

void SettingsUIController::KillTweens() {
    fadeTween.Kill(false);
    moveTween.Kill(false);
}

void SettingsUIController::Show() {
    // A closing fade left running would switch the panel off again from its completion callback.
    KillTweens();
    gameObject().SetActive(true);
    // Must come before the slide starts, which moves the rect away from its resting place.
    Capture();
    canClose = false;
    if (canvasGroup) {
        canvasGroup->alpha = 0.0f;
        canvasGroup->blocksRaycasts = true;
        // The callback holds a Ref instead of a bare this, and tests it, because the panel may be
        // gone by the time the fade ends.
        fadeTween = eng::UITween::Fade(*canvasGroup, 1.0f, kFadeDuration).OnComplete([self = eng::Ref(this)] {
            if (self) self->canClose = true;
        });
    } else {
        // With no group there is no fade to wait for, so closing is allowed at once.
        canClose = true;
    }
    // A box resting at y -20 is put at y 80 first, the offset being 100, and slides down from
    // there.
    if (rect) moveTween = slide.In(*rect, kFadeDuration);
}

void SettingsUIController::Close() {
    if (!canClose) return;
    canClose = false;
    KillTweens();
    if (canvasGroup) {
        canvasGroup->alpha = 1.0f;
        // Touches reach the screen behind while the panel fades out.
        canvasGroup->blocksRaycasts = false;
        fadeTween = eng::UITween::Fade(*canvasGroup, 0.0f, kFadeDuration).OnComplete([self = eng::Ref(this)] {
            if (self) self->gameObject().SetActive(false);
        });
    } else {
        // Without a fade no completion callback would hide the panel, so it is hidden here.
        gameObject().SetActive(false);
    }
    if (rect) moveTween = slide.Out(*rect, kFadeDuration);
}

// ---------------------------------------------------------------------------
// The panel as the screen shows it.

namespace {

constexpr eng::Color kBackdrop{0.08f, 0.07f, 0.10f, 0.55f};
constexpr eng::Color kBox{0.99f, 0.97f, 0.93f, 1.0f};
constexpr eng::Color kInk{0.23f, 0.20f, 0.27f, 1.0f};
constexpr eng::Color kOn{0.38f, 0.74f, 0.47f, 1.0f};
// Also colours the version text, so a change here shows in more than the OFF buttons.
constexpr eng::Color kOff{0.74f, 0.72f, 0.75f, 1.0f};
constexpr eng::Color kClose{0.93f, 0.45f, 0.40f, 1.0f};

} // namespace

SettingsUIController* SettingsUIController::Create(GameObject& canvas, std::shared_ptr<eng::AudioClip> clickClip) {
    GameObject* root = GameObject::Create("SettingsPanel", &canvas);
    // Inactive from the start, so the panel stays hidden while it is put together and until Show
    // activates it.
    root->SetActive(false);
    root->AddComponent<eng::RectTransform>()->Stretch();
    auto* group = root->AddComponent<eng::CanvasGroup>();
    group->blocksRaycasts = false; // until shown
    root->AddComponent<eng::Image>()->SetColor(kBackdrop);

    GameObject* box = GameObject::Create("Box", root);
    // Below the middle, so the panel sits between the top bar and the banner on every screen shape.
    eng::RectTransform* boxRect = Place(*box, {0.5f, 0.5f}, {0.0f, -20.0f}, {640.0f, 880.0f});
    box->AddComponent<eng::Image>()->SetColor(kBox);
    AddLabel(*box, "Title", "Settings", {0.5f, 1.0f}, {0.0f, -80.0f}, {480.0f, 80.0f}, 56.0f,
             eng::TextAnchor::MiddleCenter, kInk);

    auto* self = root->AddComponent<SettingsUIController>();
    self->canvasGroup = group;
    // The box is what slides; the backdrop sits on the root and only fades, as the group on the
    // root covers both.
    self->rect = boxRect;

    // One option of the panel: its label and, as member pointers, the two references to fill and
    // the setter to call. This lets a single loop build all the rows.
    struct Row {
        const char* label;
        eng::Ref<GameObject> SettingsUIController::*onButton;
        eng::Ref<GameObject> SettingsUIController::*offButton;
        void (SettingsUIController::*setter)(bool);
    };
    const Row rows[] = {
        {"Music", &SettingsUIController::enabledMusicButton, &SettingsUIController::disabledMusicButton,
         &SettingsUIController::SetMusicEnabled},
        {"Sound", &SettingsUIController::enabledSoundButton, &SettingsUIController::disabledSoundButton,
         &SettingsUIController::SetSoundEnabled},
        {"Vibration", &SettingsUIController::enabledVibrationButton, &SettingsUIController::disabledVibrationButton,
         &SettingsUIController::SetVibrationEnabled},
    };
    // Every control at least kMinControlSize across: a fingertip on a phone.
    const Vec2 toggle{200.0f, kMinControlSize};
    // Offsets down from the top of the box: -220, -370 and -520. The step of 150 leaves 38 units
    // between toggles 112 high.
    float y = -220.0f;
    for (const Row& row : rows) {
        AddLabel(*box, row.label, row.label, {0.5f, 1.0f}, {-120.0f, y}, {280.0f, 80.0f}, 44.0f,
                 eng::TextAnchor::MiddleLeft, kInk);
        // ON and OFF share one place and size, since the setters show one of them at a time.
        eng::Button* on =
            PanelButton::Add(*box, "On", "ON", {0.5f, 1.0f}, {160.0f, y}, toggle, kOn, toggle.y * 0.45f, clickClip);
        eng::Button* off =
            PanelButton::Add(*box, "Off", "OFF", {0.5f, 1.0f}, {160.0f, y}, toggle, kOff, toggle.y * 0.45f, clickClip);
        // Copied out of the row because the listeners run long after the local table is gone.
        const auto setter = row.setter;
        const eng::Ref<SettingsUIController> panel(self);
        // The button shows the present state and a click flips it: pressing ON turns the option
        // off, pressing OFF turns it on.
        on->onClick.AddListener([panel, setter] {
            if (panel) (panel.Get()->*setter)(false);
        });
        off->onClick.AddListener([panel, setter] {
            if (panel) (panel.Get()->*setter)(true);
        });
        // Without these references the setters would find nothing to switch, and both buttons of
        // the pair would stay visible on top of each other.
        self->*row.onButton = &on->gameObject();
        self->*row.offButton = &off->gameObject();
        y -= 150.0f;
    }

    eng::Button* close = PanelButton::Add(*box, "Close", "OK", {0.5f, 0.0f}, {0.0f, 160.0f}, {280.0f, kMinControlSize},
                                          kClose, kMinControlSize * 0.45f, clickClip);
    const eng::Ref<SettingsUIController> panel(self);
    close->onClick.AddListener([panel] {
        if (panel) panel->Close();
    });
    // Left empty here; Start fills it in through SetTextInfo.
    self->textInfo = AddLabel(*box, "Version", "", {0.5f, 0.0f}, {0.0f, 50.0f}, {560.0f, 40.0f}, 24.0f,
                              eng::TextAnchor::MiddleCenter, kOff);
    // The text includes a graphics device name of unknown length; overflowing keeps it on one line
    // instead of wrapping at the label's 560 units.
    self->textInfo->SetWrapMode(eng::HorizontalWrapMode::Overflow);
    return self;
}
