/*
 * Combines the CanvasGroup settings that apply to an object by walking from it towards the root.
 * Alphas multiply, so 0.5 inside 0.5 gives 0.25, while each flag needs every visited group to
 * agree. Without any group the results are 1 and true.
 */
#include "engine/ui/CanvasGroup.h"
#include "engine/scene/GameObject.h"
#include <typeinfo>

namespace eng {

namespace {

// Calls fn(group) from the object upwards until a group ignores its parents.
template <class Fn>
void ForEachGroup(const GameObject& object, Fn fn) {
    for (const GameObject* go = &object; go; go = go->Parent()) {
        bool stop = false;
        for (size_t i = 0; i < go->ComponentCount(); ++i) {
            Component* c = go->GetComponentAt(i);
            // Skipped groups neither contribute nor end the walk.
            if (typeid(*c) != typeid(CanvasGroup) || !c->IsEnabled() || c->IsDestroying()) continue;
            auto* g = static_cast<CanvasGroup*>(c);
            fn(*g);
            stop = stop || g->ignoreParentGroups;
        }
        // Checked after the whole object, so other groups beside the stopping one still count.
        if (stop) return;
    }
}

} // namespace

float CanvasGroup::AlphaFor(const GameObject& object) {
    float a = 1.0f;
    ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableFor(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsFor(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

} // namespace eng
