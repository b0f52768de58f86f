#pragma once
#include "engine/core/Color.h"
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
class Texture2D;
} // namespace eng

// The pen set popup: the panel fades in, then its content rises from below
// while the pen set fades in; closing fades the panel out. It only animates;
// nothing here picks or stores a pen set.
class SkinPopup : public eng::Component {
public:
    static constexpr float kFadeDuration = 0.25f;
    static constexpr float kRiseDelay = 0.25f;
    static constexpr float kRiseDuration = 0.45f;
    static constexpr float kHiddenOffsetY = -220.0f;
    static constexpr float kMinControlSize = 112.0f; // canvas units: 44 CSS px on a 390 x 844 phone

    eng::Ref<eng::CanvasGroup> canvasGroup;
    eng::Ref<eng::CanvasGroup> penSetCanvasGroup;
    eng::Ref<eng::RectTransform> rect;

    void Show();
    // Refused until the rise has finished.
    void Close();

    bool CanClose() const { return canClose; }
    eng::Vec2 StartAnchoredPosition() const { return slide.Start(); }
    eng::Vec2 HiddenAnchoredPosition() const { return slide.Hidden(); }

    void Awake() override;

    // The popup, built inactive under a canvas object: a row of pen pictures
    // and a close button.
    static SkinPopup* Create(eng::GameObject& canvas, std::shared_ptr<eng::AudioClip> clickClip = nullptr);
    // A pencil picture in the given colour (point up), drawn in code.
    static std::shared_ptr<eng::Texture2D> DrawPen(eng::Color body, int width, int height);

private:
    void Capture();
    void KillTweens();

    bool canClose = false;
    PopupSlide slide{kHiddenOffsetY};
    eng::Tween fadeTween;
    eng::Tween riseTween;
    eng::Tween penSetTween;
};
