/*
 * Computes a popup's resting and hidden positions once and starts the tweens between them. Capture
 * must have seen a rect before In or Out, or both ends are still zero.
 */
#include "player/PopupSlide.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITween.h"

void PopupSlide::Capture(const eng::RectTransform* rect) {
    // A later capture could catch the rect in mid-slide and shift the resting place.
    if (captured || !rect) return;
    start = rect->anchoredPosition;
    hidden = start + eng::Vec2{0.0f, offsetY};
    captured = true;
}

eng::Tween PopupSlide::In(eng::RectTransform& rect, float duration) const {
    rect.anchoredPosition = hidden;
    return eng::UITween::AnchorPos(rect, start, duration);
}

eng::Tween PopupSlide::Out(eng::RectTransform& rect, float duration) const {
    rect.anchoredPosition = start;
    return eng::UITween::AnchorPos(rect, hidden, duration);
}
