#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"
#include "player/PopupSlide.h"
#include <memory>

namespace eng {
class CanvasGroup;
class AudioClip;
class GameObject;
class RectTransform;
class Text;
} // namespace eng

class AudioMaster;

// The settings panel: an on/off button pair per option (exactly one of each
// pair shown), a version line, and a fade with a short slide down into place.
// Options change in memory and in the mixer at once; they are stored at the
// next pause or quit.
class SettingsUIController : public eng::Component {
public:
    static constexpr float kFadeDuration = 0.25f;
    static constexpr float kHiddenOffsetY = 100.0f;
    static constexpr float kMinControlSize = 112.0f; // canvas units: 44 CSS px on a 390 x 844 phone

    eng::Ref<eng::CanvasGroup> canvasGroup;
    eng::Ref<eng::RectTransform> rect;
    eng::Ref<eng::GameObject> enabledMusicButton;
    eng::Ref<eng::GameObject> disabledMusicButton;
    eng::Ref<eng::GameObject> enabledSoundButton;
    eng::Ref<eng::GameObject> disabledSoundButton;
    eng::Ref<eng::GameObject> enabledVibrationButton;
    eng::Ref<eng::GameObject> disabledVibrationButton;
    eng::Ref<eng::Text> textInfo;

    void Show();
    // Refused until the opening fade has finished.
    void Close();
    void SetMusicEnabled(bool flag);
    void SetSoundEnabled(bool flag);
    void SetVibrationEnabled(bool flag);
    // "v" + version + "-" + graphics device name.
    void SetTextInfo();

    bool CanClose() const { return canClose; }
    eng::Vec2 StartAnchoredPosition() const { return slide.Start(); }
    eng::Vec2 HiddenAnchoredPosition() const { return slide.Hidden(); }

    void Awake() override;
    void Start() override;

    // The panel, built inactive under a canvas object, with its controls wired.
    static SettingsUIController* Create(eng::GameObject& canvas, std::shared_ptr<eng::AudioClip> clickClip = nullptr);

private:
    void Capture();
    AudioMaster& Audio();
    void KillTweens();

    bool canClose = false;
    AudioMaster* audioMaster = nullptr;
    PopupSlide slide{kHiddenOffsetY};
    eng::Tween fadeTween;
    eng::Tween moveTween;
};
