#pragma once
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include <functional>
#include <string>
#include <string_view>

namespace eng {

// A behaviour attached to a GameObject. The engine calls the steps in this
// order over a component's life: Awake (once, when its object first becomes
// active), OnEnable, Start (once, before its first Update), Update and
// LateUpdate each frame while enabled and active, OnDisable, OnDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const { return owner->transform; }
    Engine& GetEngine() const { return owner->GetEngine(); }

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;
    bool IsDestroying() const { return dying; }

    // Runs the routine at once up to its first wait; it then belongs to this
    // component and stops when the component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

    // Calls fn after the given seconds of game time, unless cancelled first.
    void Invoke(std::string_view name, std::function<void()> fn, float seconds);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base steps do nothing and tell the engine to stop calling them for
    // this component, so an override must not call them.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class Engine;

    GameObject* owner = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool enableState = false; // OnEnable ran without a matching OnDisable
    bool dying = false;
    bool noUpdate = false;     // Update is the base's: not called again
    bool noLateUpdate = false; // the same for LateUpdate
};

} // namespace eng
