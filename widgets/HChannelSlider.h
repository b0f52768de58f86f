#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include <functional>

namespace eng {
class Camera;
class RectTransform;
} // namespace eng

// A horizontal hue slider: a handle moved along a rainbow image. The slider's
// pivot is its centre and the handle is anchored there, so handle positions
// run from -half to +half of the slider's width.
class HChannelSlider : public eng::Component, public eng::PointerDownHandler, public eng::DragHandler {
public:
    // The canvas converts touches over its own camera; kept as the editor sets it.
    eng::Ref<eng::Camera> camera;
    eng::Ref<eng::RectTransform> rect;
    eng::Ref<eng::RectTransform> pointerRect;
    eng::Vec2 haflSizeDelta{};
    float pointerAnchorPosY = 0.0f;
    float normalizedPositionX = 0.0f;
    std::function<void()> OnValueChanged;

    float normalizedValue() const { return normalizedPositionX; }
    // Stored as given; the handle stays within the slider.
    void SetNormalizedValue(float value);

    void Initalize();

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override;

private:
    void Evaluate(eng::Vec2 touchPosition);
    void PlaceHandle(eng::Vec2 position);
};
