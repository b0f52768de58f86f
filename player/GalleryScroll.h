#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/BeginDragHandler.h"
#include "engine/ui/DragHandler.h"
#include <functional>

namespace eng {
class RectTransform;
}

// Turns a finger dragged over its rectangle (or a child of it) into vertical
// scroll steps in the rectangle's own units: up is positive.
class GalleryScroll : public eng::Component, public eng::BeginDragHandler, public eng::DragHandler {
public:
    std::function<void(float dy)> onScroll;

    void OnBeginDrag(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override;
};
