#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"

namespace eng {
class SpriteRenderer;
class TweenSystem;
} // namespace eng

// A mark on a stroke's start or end: grows from nothing while fading in, and
// shrinks while fading out, then switches its object off. Each call cancels the
// running animations, so the last call decides the outcome.
class LineMark : public eng::Component {
public:
    eng::Ref<eng::SpriteRenderer> spriteRendererIn; // its alpha fades; the colour stays white
    eng::AnimationCurve showScaleCurve;             // empty: the tween engine's default ease
    float showScaleDuration = 1.0f;
    float fadeInDuration = 1.0f;
    eng::AnimationCurve hideScaleCurve;
    float hideScaleDuration = 1.0f;
    float fadeOutDuration = 1.0f;

    // Restarts from nothing (scale 0, alpha 0, object on) and comes in after `delayed`.
    void Show(float delayed);
    // At once: scale 0 and alpha 0 with the object left on. Animated: from fully
    // shown to nothing, then the object is switched off.
    void Hide(bool instantly);

    bool IsAnimating() const { return tweenScale.IsActive() || tweenFade.IsActive(); }

    // Tweens the sprite's alpha (colour white) to `alpha`; stops with `owner`.
    static eng::Tween FadeSprite(eng::TweenSystem& tweens, const eng::Ref<eng::SpriteRenderer>& sprite, float alpha,
                                 float duration, const eng::Component& owner);
    static void SetSpriteAlpha(const eng::Ref<eng::SpriteRenderer>& sprite, float alpha);

private:
    void Cancel();

    eng::Tween tweenScale;
    eng::Tween tweenFade;
};
