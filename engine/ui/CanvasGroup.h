#pragma once
#include "engine/scene/Component.h"

namespace eng {

class GameObject;

// One opacity and two switches for every graphic on its object and below it.
// Nested groups multiply their alphas and combine their switches, unless a
// group ignores the groups above it. A disabled group has no effect.
// blocksRaycasts false lets touches pass through its graphics to what lies
// behind; interactable false turns off the controls below it (they still
// block touches).
class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // What the groups on an object and its ancestors add up to.
    static float AlphaFor(const GameObject& object);
    static bool InteractableFor(const GameObject& object);
    static bool BlocksRaycastsFor(const GameObject& object);
};

} // namespace eng
