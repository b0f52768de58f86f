#pragma once
#include "engine/core/Vec2.h"
#include "engine/tween/Tween.h"

namespace eng {
class RectTransform;
}

// The slide a popup comes in and goes out with: it rests where its rect stood
// when first captured and hides `hiddenOffsetY` from there. The popups own the
// tweens it starts, so each keeps its own way of cancelling them.
class PopupSlide {
public:
    explicit PopupSlide(float hiddenOffsetY) : offsetY(hiddenOffsetY) {}

    // Takes the rect's position as the resting one, once; without a rect, later.
    void Capture(const eng::RectTransform* rect);
    // Jumps to hidden and slides to rest.
    eng::Tween In(eng::RectTransform& rect, float duration) const;
    // Jumps to rest and slides to hidden.
    eng::Tween Out(eng::RectTransform& rect, float duration) const;

    eng::Vec2 Start() const { return start; }
    eng::Vec2 Hidden() const { return hidden; }

private:
    float offsetY;
    bool captured = false;
    eng::Vec2 start{};
    eng::Vec2 hidden{};
};
