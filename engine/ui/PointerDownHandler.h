#pragma once
#include "engine/ui/PointerEventData.h"

namespace eng {

// Implemented by components that want to know when the finger comes down on the
// object or a child of it.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

} // namespace eng
