#pragma once
#include "engine/ui/PointerEventData.h"

namespace eng {

// Implemented by components that want to know when a dragging finger lifts.
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

} // namespace eng
