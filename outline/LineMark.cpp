#include "outline/LineMark.h"
#include "engine/core/Color.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"

using eng::Ref;
using eng::SpriteRenderer;

eng::Tween LineMark::FadeSprite(eng::TweenSystem& tweens, const Ref<SpriteRenderer>& sprite, float alpha,
                                float duration, const eng::Component& owner) {
    return tweens
        .To([sprite] { return sprite ? sprite->GetColor().a : 0.0f; }, [sprite](float a) { SetSpriteAlpha(sprite, a); },
            alpha, duration, sprite.Get())
        .SetLink(&owner);
}

void LineMark::SetSpriteAlpha(const Ref<SpriteRenderer>& sprite, float alpha) {
    if (SpriteRenderer* s = sprite.Get()) s->SetColor(eng::Color::White().WithAlpha(alpha));
}

void LineMark::Cancel() {
    if (tweenScale.IsActive()) tweenScale.Kill(false);
    if (tweenFade.IsActive()) tweenFade.Kill(false);
    tweenScale.Reset();
    tweenFade.Reset();
}

void LineMark::Show(float delayed) {
    Cancel();
    transform().localScale = {0.0f, 0.0f, 0.0f};
    SetSpriteAlpha(spriteRendererIn, 0.0f);
    gameObject().SetActive(true);
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    tweenScale = tweens.LocalScale(transform(), 1.0f, showScaleDuration).SetEase(showScaleCurve).SetDelay(delayed);
    tweenFade = FadeSprite(tweens, spriteRendererIn, 1.0f, fadeInDuration, *this).SetDelay(delayed);
}

void LineMark::Hide(bool instantly) {
    Cancel();
    if (instantly) {
        transform().localScale = {0.0f, 0.0f, 0.0f};
        SetSpriteAlpha(spriteRendererIn, 0.0f);
        return;
    }
    // A mark caught while appearing is fully shown before it goes.
    transform().localScale = {1.0f, 1.0f, 1.0f};
    SetSpriteAlpha(spriteRendererIn, 1.0f);
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    tweenScale = tweens.LocalScale(transform(), 0.0f, hideScaleDuration).SetEase(hideScaleCurve);
    tweenFade = FadeSprite(tweens, spriteRendererIn, 0.0f, fadeOutDuration, *this).OnComplete([this] {
        gameObject().SetActive(false);
    });
}
