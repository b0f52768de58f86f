/*
 * Runs a scale and a fade tween side by side to show or hide a mark, both held back by the same
 * delay.
 */
#include "outline/EndLineMark.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"

void EndLineMark::Show(float delayed) {
    gameObject().SetActive(true);
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    motion.Scale(tweens, transform(), true).SetDelay(delayed);
    motion.Fade(tweens, true, *this).SetDelay(delayed);
}

void EndLineMark::Hide(float delayed) {
    eng::TweenSystem& tweens = GetEngine().GetSystem<eng::TweenSystem>();
    motion.Scale(tweens, transform(), false).SetDelay(delayed);
    // Switching off waits for the fade to complete, so the object stays active through the delay.
    motion.Fade(tweens, false, *this).SetDelay(delayed).OnComplete([this] { gameObject().SetActive(false); });
}
