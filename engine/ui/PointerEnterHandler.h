#pragma once
#include "engine/ui/PointerEventData.h"

namespace eng {

// Implemented by components that want to know when a finger comes over the object
// or a child of it.
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

} // namespace eng
