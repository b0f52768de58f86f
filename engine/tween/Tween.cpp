/*
 * Implements the tween handle, whose settings live in a record owned by TweenSystem. Each call
 * looks the record up again, and when there is none the setters do nothing and the getters return
 * zero or null. Setters return the handle either way, so a chain needs no checks.
 */
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace eng {

bool Tween::IsActive() const {
    TweenSystem* s = TweenSystem::Find(system);
    return s && s->Resolve(*this);
}

void Tween::Kill(bool complete) {
    TweenSystem* s = TweenSystem::Find(system);
    // Resolve has to succeed before index is used to reach a record.
    if (!s || !s->Resolve(*this)) return;
    if (complete) s->Finish(index);
    else s->KillRecord(s->At(index));
}

Tween& Tween::SetEase(Ease ease) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) {
        r->ease = ease;
        // The ease chosen last wins, so a curve set earlier is switched off.
        r->useCurve = false;
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) {
        r->useCurve = !curve.Empty();
        // The keys are copied, so the caller's curve need not outlive the tween.
        if (r->useCurve) r->curve.AssignFrom(curve);
        else r->ease = kDefaultEase;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    // Ignored once the tween has started. Negative and NaN delays become 0.
    if (r && !r->started) r->delay = seconds > 0.0f ? seconds : 0.0f;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) {
        // Any negative count becomes -1 and 0 becomes 1, so -5 gives -1 and 3 stays 3.
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) r->unscaled = unscaled;
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) r->target = target;
    return *this;
}

Tween& Tween::SetLink(const Object* object) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) {
        r->link.Reset(const_cast<Object*>(object));
        // Stored apart from the pointer, so the record itself tells whether a link was requested.
        r->hasLink = object != nullptr;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> action) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) r->onComplete = std::move(action);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> action) {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    if (r) r->onUpdate = std::move(action);
    return *this;
}

float Tween::Elapsed() const {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    // A position at or below zero reads as 0.
    return r && r->position > 0.0f ? r->position : 0.0f;
}

const void* Tween::Target() const {
    TweenSystem::Record* r = TweenSystem::Lookup(*this);
    return r ? r->target : nullptr;
}

} // namespace eng
