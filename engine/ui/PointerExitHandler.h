#pragma once
#include "engine/ui/PointerEventData.h"

namespace eng {

// Implemented by components that want to know when a finger leaves the object and
// its children, or lifts.
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

} // namespace eng
