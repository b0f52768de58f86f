#pragma once
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "outline/MarkMotion.h"

// A mark on a stroke's start or end: grows from nothing while fading in, and
// shrinks while fading out, then switches its object off. Each call cancels the
// running animations, so the last call decides the outcome.
class LineMark : public eng::Component {
public:
    MarkMotion motion;

    // Restarts from nothing (scale 0, alpha 0, object on) and comes in after `delayed`.
    void Show(float delayed);
    // At once: scale 0 and alpha 0 with the object left on. Animated: from fully
    // shown to nothing, then the object is switched off.
    void Hide(bool instantly);

    bool IsAnimating() const { return tweenScale.IsActive() || tweenFade.IsActive(); }

private:
    void Cancel();

    eng::Tween tweenScale;
    eng::Tween tweenFade;
};
