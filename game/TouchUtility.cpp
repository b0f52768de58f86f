/*
 * Forwards touch queries to the engine's input and asks its event system whether a finger is over
 * UI.
 */
#include "game/TouchUtility.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/EventSystem.h"

int TouchUtility::TouchCount() { return eng::Input::Get().TouchCount(); }

eng::Touch TouchUtility::GetTouch(int index) { return eng::Input::Get().GetTouch(index); }

// Converts touch index 0 to its finger id, since the overload expects an id, not an index.
bool TouchUtility::TouchedUI() { return TouchedUI(GetTouch(0).fingerId); }

bool TouchUtility::TouchedUI(int fingerId) {
    // Without an event system nothing on screen can take the touch.
    auto* events = eng::Engine::Current().FindSystem<eng::EventSystem>();
    return events && events->IsPointerOverGameObject(fingerId);
}
