/*
 * Plays a mark's appearance and disappearance as two parallel tweens built by MarkMotion. Show and
 * animated Hide follow the same order: cancel the old pair, set the starting scale and alpha
 * directly, then store the new pair.
 */
#include "outline/LineMark.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"

// Without this, a fade left over from Hide could still reach its OnComplete and switch off an
// object that Show has just turned on.
void LineMark::Cancel() {
    if (tweenScale.IsActive()) tweenScale.Kill(false);
    if (tweenFade.IsActive()) tweenFade.Kill(false);
    tweenScale.Reset();
    tweenFade.Reset();
}

void LineMark::Show(float delayed) {
    Cancel();
    transform().localScale = {0.0f, 0.0f, 0.0f};
    motion.SetAlpha(0.0f);
    gameObject().SetActive(true);
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    tweenScale = motion.Scale(tweens, transform(), true).SetDelay(delayed);
    tweenFade = motion.Fade(tweens, true, *this).SetDelay(delayed);
}

void LineMark::Hide(bool instantly) {
    Cancel();
    if (instantly) {
        transform().localScale = {0.0f, 0.0f, 0.0f};
        motion.SetAlpha(0.0f);
        return;
    }
    // A mark caught while appearing is fully shown before it goes.
    transform().localScale = {1.0f, 1.0f, 1.0f};
    motion.SetAlpha(1.0f);
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    tweenScale = motion.Scale(tweens, transform(), false);
    // The fade alone decides when the object goes off, so a shrink that lasts longer than the fade
    // is cut short.
    tweenFade = motion.Fade(tweens, false, *this).OnComplete([this] { gameObject().SetActive(false); });
}
