/*
 * Keeps a component's enabled state and forwards its routines and delayed calls to the engine,
 * which files them under this component's address. OnEnable and OnDisable are paired through
 * enableState, not through the enabled flag.
 */
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"

namespace eng {

Component::~Component() = default;

void Component::Update() {
    noUpdate = true;
    // The engine drops a component from its step list once both noUpdate and noLateUpdate are set;
    // the dirty flag asks for that sweep.
    GetEngine().steppedDirty = true;
}

void Component::LateUpdate() {
    noLateUpdate = true;
    GetEngine().steppedDirty = true;
}

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // Before Awake or on an inactive object just the flag changes, with no callback.
    if (!owner || !awoken || dying || !owner->ActiveInHierarchy()) return;
    if (value && !enableState) {
        enableState = true;
        GetEngine().startsPending = true;
        OnEnable();
    } else if (!value && enableState) {
        enableState = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const { return enableState && !dying; }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (dying || !owner->ActiveInHierarchy()) return {};
    return GetEngine().Routines().Start(this, std::move(routine));
}

void Component::StopAllRoutines() { GetEngine().Routines().StopAll(this); }

void Component::Invoke(std::string_view name, std::function<void()> fn, float seconds) {
    GetEngine().AddDelayedCall(this, name, std::move(fn), seconds);
}

void Component::CancelInvoke(std::string_view name) { GetEngine().CancelDelayedCalls(this, name, false); }

void Component::CancelInvoke() { GetEngine().CancelDelayedCalls(this, {}, true); }

bool Component::IsInvoking(std::string_view name) const { return owner->GetEngine().HasDelayedCall(this, name); }

} // namespace eng
