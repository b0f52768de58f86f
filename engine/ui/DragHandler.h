#pragma once
#include "engine/ui/PointerEventData.h"

namespace eng {

// Implemented by components that can be dragged: a press on the object or a
// child of it becomes a drag once it moves beyond the event system's threshold,
// and OnDrag is then told every movement.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

} // namespace eng
