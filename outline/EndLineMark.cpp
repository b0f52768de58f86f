#include "outline/EndLineMark.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "outline/LineMark.h"

void EndLineMark::Show(float delayed) {
    gameObject().SetActive(true);
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    tweens.LocalScale(transform(), 1.0f, showScaleDuration).SetEase(showScaleCurve).SetDelay(delayed);
    LineMark::FadeSprite(tweens, spriteRendererIn, 1.0f, fadeInDuration, *this).SetDelay(delayed);
}

void EndLineMark::Hide(float delayed) {
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    tweens.LocalScale(transform(), 0.0f, hideScaleDuration).SetEase(hideScaleCurve).SetDelay(delayed);
    LineMark::FadeSprite(tweens, spriteRendererIn, 0.0f, fadeOutDuration, *this)
        .SetDelay(delayed)
        .OnComplete([this] { gameObject().SetActive(false); });
}
