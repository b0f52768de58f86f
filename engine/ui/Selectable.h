#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/ColorBlock.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerEnterHandler.h"
#include "engine/ui/PointerExitHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace eng {

enum class SelectableTransition { None, ColorTint };
// Pressed: a finger came down on the control and is still over it.
enum class SelectionState { Normal, Pressed, Disabled };

// Base of controls: an interactable switch (combined with the canvas groups
// above), a press state followed from pointer events, a tint of the target
// graphic per state, and selection by the event system (a press selects the
// control under it; pressing elsewhere deselects it).
class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
public:
    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;
    // Defaults to the graphic on the same object when the control wakes.
    Ref<Graphic> targetGraphic;

    // The switch and every canvas group above allow interaction.
    bool IsInteractable() const;
    SelectionState CurrentState() const;

    // Told by the event system.
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // True while the control waits for typed text.
    virtual bool WantsTextInput() const { return false; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    void Awake() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowState(bool instant);

    bool pointerDown = false;
    bool pointerInside = false;
    bool shownOnce = false;
    SelectionState shown = SelectionState::Normal;
};

} // namespace eng
