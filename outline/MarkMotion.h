#pragma once
#include "engine/scene/Ref.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"

namespace eng {
class Component;
class SpriteRenderer;
class Transform;
class TweenSystem;
} // namespace eng

// How a stroke mark comes and goes: its sprite (whose alpha fades; the colour
// stays white) and the curves and durations of growing, shrinking and fading.
// LineMark and EndLineMark each hold one and differ only in when they run it.
struct MarkMotion {
    eng::Ref<eng::SpriteRenderer> spriteRendererIn;
    eng::AnimationCurve showScaleCurve; // empty: the tween engine's default ease
    float showScaleDuration = 1.0f;
    float fadeInDuration = 1.0f;
    eng::AnimationCurve hideScaleCurve;
    float hideScaleDuration = 1.0f;
    float fadeOutDuration = 1.0f;

    // Scale to 1 with the show curve, or to 0 with the hide curve.
    eng::Tween Scale(eng::TweenSystem& tweens, eng::Transform& transform, bool show) const;
    // The sprite's alpha to 1 over the fade in, or to 0 over the fade out; stops with `owner`.
    eng::Tween Fade(eng::TweenSystem& tweens, bool show, const eng::Component& owner) const;
    void SetAlpha(float alpha) const;
};
