/*
 * Keeps the scene tree and turns changes of effective activity into Awake, OnEnable and OnDisable
 * calls. SetActive and SetParent compare ActiveInHierarchy before and after a change, and only a
 * difference sends PropagateActivation down the subtree; Attach does the same work for one new
 * component. Those callbacks may destroy the object being walked, so its slot and generation are
 * read beforehand and resolved again afterwards.
 */
#include "engine/scene/GameObject.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include <algorithm>

namespace eng {

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    return Engine::Current().CreateObject(std::move(name), parent);
}

GameObject::GameObject(Engine& engine, std::string name) : name(std::move(name)), engine(engine) {}

GameObject::~GameObject() {
    // Components go before the child objects, while this object's other members still exist.
    components.clear();
    children.clear();
}

GameObject* GameObject::Root() {
    GameObject* g = this;
    while (g->parent) g = g->parent;
    return g;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (const auto& c : children)
        if (c->name == childName) return c.get();
    return nullptr;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* g = this; g; g = g->parent)
        if (g == ancestor) return true;
    return false;
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->get() == child) {
            std::unique_ptr<GameObject> owned = std::move(*it);
            children.erase(it);
            owned->parent = nullptr;
            return owned;
        }
    return nullptr;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    // IsChildOf counts the object itself, so this refuses both itself and its descendants as the
    // new parent; either would close a loop that Root() never leaves.
    if (newParent == parent || (newParent && newParent->IsChildOf(this))) return;
    const bool wasActive = ActiveInHierarchy();
    const Vec3 worldPos = transform.GetPosition();
    const Quaternion worldRot = transform.GetRotation();
    const Vec3 worldScale = transform.LossyScale();

    // The local pointer owns this object between the two parents; if nothing was detached, the
    // tree is left as it was.
    std::unique_ptr<GameObject> owned = parent ? parent->DetachChild(this) : engine.DetachRoot(this);
    if (!owned) return;
    if (newParent) {
        owned->parent = newParent;
        if (newParent->children.empty()) newParent->children.reserve(kFirstRoom);
        newParent->children.push_back(std::move(owned));
    } else {
        engine.AdoptRoot(std::move(owned));
    }
    if (worldPositionStays) {
        transform.SetPosition(worldPos);
        transform.SetRotation(worldRot);
        // The parent here is already the new one. World scale 6 under a parent scaled 2 gives
        // local 3; an axis the parent scales by 0 gets 0 instead of a division by zero.
        Vec3 ps = parent ? parent->transform.LossyScale() : Vec3::One();
        transform.localScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                ps.z != 0 ? worldScale.z / ps.z : 0};
    }
    // Callbacks run last, so they see the new parent and the restored transform.
    const bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parent)
        if (!g->activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf == value) return;
    // Under an inactive ancestor both readings are false, so only the flag changes and no callback
    // runs.
    const bool wasActive = ActiveInHierarchy();
    activeSelf = value;
    const bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

void GameObject::PropagateActivation(bool nowActive) {
    const uint32_t mySlot = Slot(), myGen = Generation();
    // Indexed, with the size read again each time, because a callback may add components and
    // reallocate the vector.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->dying) continue;
        if (nowActive) {
            if (!c->awoken) {
                c->awoken = true;
                c->Awake();
                if (!Object::Resolve(mySlot, myGen)) return; // Awake destroyed this object
            }
            // Awake may have disabled the component or deactivated the object, so both are checked
            // again. Setting enableState before OnEnable keeps a nested activation from calling it
            // twice.
            if (c->enabled && !c->enableState && ActiveInHierarchy()) {
                c->enableState = true;
                GetEngine().startsPending = true;
                c->OnEnable();
            }
        } else {
            if (c->enableState) {
                c->enableState = false;
                c->OnDisable();
            }
            // A disabled component's routines end with its object too.
            engine.routines.StopAll(c);
        }
        if (!Object::Resolve(mySlot, myGen)) return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject* ch = children[i].get();
        // A child switched off itself is inactive before and after, so its whole subtree is
        // skipped.
        if (ch->activeSelf) ch->PropagateActivation(nowActive);
        if (!Object::Resolve(mySlot, myGen)) return;
    }
}

void GameObject::DontDestroyOnLoad() {
    GameObject* root = Root();
    root->survivesLoad = true;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner = this;
    // Room for a few at once: most objects have one to three.
    if (components.empty()) components.reserve(kFirstRoom);
    components.push_back(std::move(c));
    engine.Register(raw);
    if (!ActiveInHierarchy()) return; // Awake waits for the first activation
    // Read before Awake, since raw may dangle after it.
    const uint32_t slot = raw->Slot(), gen = raw->Generation();
    raw->awoken = true;
    raw->Awake();
    if (!Object::Resolve(slot, gen) || raw->dying) return;
    // If Awake switched the object off and on, PropagateActivation has already enabled this
    // component, and enableState prevents a second OnEnable.
    if (raw->enabled && ActiveInHierarchy() && !raw->enableState) {
        raw->enableState = true;
        GetEngine().startsPending = true;
        raw->OnEnable();
    }
}

bool GameObject::IsComponentDying(const Component* c) { return c->dying; }

} // namespace eng
