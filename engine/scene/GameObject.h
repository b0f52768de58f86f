#pragma once
#include "engine/core/Check.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace eng {

class Component;
class Engine;

// A node of the scene tree. Owns its children and components.
class GameObject final : public Object {
public:
    std::string name;
    Transform transform{*this};
    int layer = 0; // cameras draw the layers in their culling mask

    // Creates an object under parent (or as a scene root) in the current engine.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    Engine& GetEngine() const { return engine; }

    // --- hierarchy ---
    GameObject* Parent() const { return parent; }
    GameObject* Root();
    size_t ChildCount() const { return children.size(); }
    GameObject* GetChild(size_t i) const {
        SB_CHECK(i < children.size(), "GameObject::GetChild index out of range");
        return children[i].get();
    }
    // Direct child by exact name; nullptr when none.
    GameObject* FindChild(std::string_view childName) const;
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    bool IsChildOf(const GameObject* ancestor) const;

    // --- activity ---
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    // Survives scene loads (roots only; a child follows its root).
    void DontDestroyOnLoad();
    bool SurvivesSceneLoad() const { return survivesLoad; }
    bool IsDestroying() const { return destroying; }

    // --- components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        const uint32_t slot = raw->Slot(), gen = raw->Generation();
        Attach(std::move(owned));
        // Awake may have destroyed the new component (a duplicate of a one-instance kind).
        return Object::Resolve(slot, gen) ? raw : nullptr;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = As<T>(c.get()); t && !IsComponentDying(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& ch : children)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (const auto& c : components)
            if (auto* t = As<T>(c.get()); t && !IsComponentDying(c.get())) out.push_back(t);
        for (const auto& ch : children) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    size_t ComponentCount() const { return components.size(); }
    Component* GetComponentAt(size_t i) const { return components[i].get(); }

private:
    friend class Engine;
    friend class Component;

    // dynamic_cast<T*>, with a component of exactly T found by its type alone
    // (no walk up the hierarchy, no name compares).
    template <class T, class C>
    static T* As(C* c) {
        if (&typeid(*c) == &typeid(T)) return static_cast<T*>(c);
        return dynamic_cast<T*>(c);
    }
    void Attach(std::unique_ptr<Component> c);
    static bool IsComponentDying(const Component* c);
    void PropagateActivation(bool nowActive);
    std::unique_ptr<GameObject> DetachChild(GameObject* child);

    static constexpr size_t kFirstRoom = 4; // children or components made room for at the first

    Engine& engine;
    GameObject* parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool survivesLoad = false;
    bool destroying = false;
};

} // namespace eng
