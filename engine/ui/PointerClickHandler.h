#pragma once
#include "engine/ui/PointerEventData.h"

namespace eng {

// Implemented by components that want to know when the finger lifts over the
// object it pressed, without having dragged.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

} // namespace eng
