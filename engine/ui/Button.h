#pragma once
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace eng {

// A control that tells onClick when a finger lifts over it after pressing it
// (not after a drag), while it is active, enabled and interactable.
class Button : public Selectable, public PointerClickHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    // Clicks from code, under the same conditions as a finger.
    void Press();
};

} // namespace eng
