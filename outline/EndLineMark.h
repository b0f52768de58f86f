#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/AnimationCurve.h"

namespace eng {
class SpriteRenderer;
}

// A variant of LineMark whose show and hide both wait a delay and cancel
// nothing: overlapping calls run side by side.
class EndLineMark : public eng::Component {
public:
    eng::Ref<eng::SpriteRenderer> spriteRendererIn;
    eng::AnimationCurve showScaleCurve;
    float showScaleDuration = 1.0f;
    float fadeInDuration = 1.0f;
    eng::AnimationCurve hideScaleCurve;
    float hideScaleDuration = 1.0f;
    float fadeOutDuration = 1.0f;

    // Switches the object on and brings scale and alpha to 1 from wherever they are.
    void Show(float delayed);
    // Brings scale and alpha to 0, then switches the object off.
    void Hide(float delayed);
};
