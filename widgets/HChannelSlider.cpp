/*
 * Turns touches into a hue fraction from 0 to 1 and moves a handle to match. Touches and
 * SetNormalizedValue both store the value and place the handle before calling OnValueChanged, so a
 * listener reads the new state. Initalize has to run first, since both use the half width it
 * measures.
 */
#include "widgets/HChannelSlider.h"
#include "engine/core/Mathf.h"
#include "engine/ui/RectTransform.h"

using eng::Mathf::Clamp;
using eng::Mathf::Clamp01;

void HChannelSlider::SetNormalizedValue(float value) {
    normalizedPositionX = value;
    // With a half width of 100, 0.75 puts the handle at 150 - 100 = 50.
    PlaceHandle({Clamp01(value) * 2.0f * haflSizeDelta.x - haflSizeDelta.x, pointerAnchorPosY});
    if (OnValueChanged) OnValueChanged();
}

void HChannelSlider::Initalize() {
    if (rect) haflSizeDelta = rect->GetSize() * 0.5f;
    if (pointerRect) pointerAnchorPosY = pointerRect->anchoredPosition.y;
}

void HChannelSlider::OnPointerDown(eng::PointerEventData& eventData) { Evaluate(eventData.position); }

void HChannelSlider::OnDrag(eng::PointerEventData& eventData) { Evaluate(eventData.position); }

void HChannelSlider::Evaluate(eng::Vec2 touchPosition) {
    eng::Vec2 local;
    // A slider off every canvas (or squashed flat) has no point to take.
    if (!rect || !rect->ScreenPointToLocalPoint(touchPosition, local)) return;
    const float half = haflSizeDelta.x;
    const float x = Clamp(local.x, -half, half);
    PlaceHandle({x, pointerAnchorPosY});
    // The inverse of the placing above; a slider without width gives 0 instead of dividing by
    // zero.
    normalizedPositionX = half != 0.0f ? Clamp01((half + x) / (2.0f * half)) : 0.0f;
    if (OnValueChanged) OnValueChanged();
}

void HChannelSlider::PlaceHandle(eng::Vec2 position) {
    if (pointerRect) pointerRect->anchoredPosition = position;
}
