/*
 * Turns pointer events and the interactable switch into one of three states and tints the target
 * graphic to match. The pointer handlers only set a flag and call ShowState, which works out the
 * state afresh and starts a fade when it differs from the one last shown. Update makes the same
 * call each frame, so changes that come without an event show too.
 */
#include "engine/ui/Selectable.h"
#include "engine/scene/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"

namespace eng {

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableFor(gameObject()); }

SelectionState Selectable::CurrentState() const {
    // Tested before the press, so a control switched off under a finger shows as disabled.
    if (!IsInteractable()) return SelectionState::Disabled;
    // pointerDown outlives an exit: a finger that slides off shows Normal, and Pressed again on
    // sliding back.
    if (pointerDown && pointerInside) return SelectionState::Pressed;
    return SelectionState::Normal;
}

void Selectable::ShowState(bool instant) {
    const SelectionState s = CurrentState();
    // Without this the call from Update would restart the fade every frame.
    if (shownOnce && s == shown && !instant) return;
    shown = s;
    shownOnce = true;
    Graphic* g = targetGraphic.Get();
    if (transition != SelectableTransition::ColorTint || !g) return;
    Color tint = colors.normalColor;
    if (s == SelectionState::Pressed) tint = colors.pressedColor;
    if (s == SelectionState::Disabled) tint = colors.disabledColor;
    g->CrossFadeTint(tint * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration);
}

void Selectable::OnPointerDown(PointerEventData&) {
    pointerDown = true;
    ShowState(false);
}

void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown = false;
    ShowState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside = true;
    ShowState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside = false;
    ShowState(false);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    pointerDown = pointerInside = false;
    if (EventSystem* es = GetEngine().FindSystem<EventSystem>(); es && es->GetSelectedGameObject() == &gameObject())
        es->SetSelectedGameObject(nullptr);
    // Back to the plain look at once, as if never touched.
    shownOnce = false;
    if (Graphic* g = targetGraphic.Get(); g && transition == SelectableTransition::ColorTint)
        g->CrossFadeTint(colors.normalColor * colors.colorMultiplier, 0.0f);
}

// Canvas groups above may change at any time; the state follows once a frame.
void Selectable::Update() { ShowState(!shownOnce); }

} // namespace eng
