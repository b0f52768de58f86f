/*
 * Creates the scale and fade tweens of a mark and keeps none of them; the caller holds the handles
 * and adds delays or callbacks.
 */
#include "outline/MarkMotion.h"
#include "engine/core/Color.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenSystem.h"

eng::Tween MarkMotion::Scale(eng::TweenSystem& tweens, eng::Transform& transform, bool show) const {
    return show ? tweens.LocalScale(transform, 1.0f, showScaleDuration).SetEase(showScaleCurve)
                : tweens.LocalScale(transform, 0.0f, hideScaleDuration).SetEase(hideScaleCurve);
}

eng::Tween MarkMotion::Fade(eng::TweenSystem& tweens, bool show, const eng::Component& owner) const {
    // The closures capture a copy of the reference, not `this`, and check it at every call, so a
    // missing sprite reads as alpha 0 and writes nothing.
    const eng::Ref<eng::SpriteRenderer> sprite = spriteRendererIn;
    auto set = [sprite](float a) {
        if (eng::SpriteRenderer* s = sprite.Get()) s->SetColor(eng::Color::White().WithAlpha(a));
    };
    // The fade starts from the sprite's own alpha, so a caller wanting a full fade sets that alpha
    // first.
    return tweens
        .To([sprite] { return sprite ? sprite->GetColor().a : 0.0f; }, set, show ? 1.0f : 0.0f,
            show ? fadeInDuration : fadeOutDuration, sprite.Get())
        .SetLink(&owner);
}

void MarkMotion::SetAlpha(float alpha) const {
    if (eng::SpriteRenderer* s = spriteRendererIn.Get()) s->SetColor(eng::Color::White().WithAlpha(alpha));
}
