#include "engine/scene/Routine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Engine.h"
#include "engine/scene/RoutineScheduler.h"
#include <exception>

namespace eng {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle) handle.destroy();
        handle = o.handle;
        o.handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

void Routine::promise_type::unhandled_exception() {
    // Failures are never thrown across frames: report and let the routine end.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown exception");
    }
}

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // The scheduler resumes the awaiting routine next. Without a task the
    // awaiting routine carries on by itself (see Routine::await_suspend).
    if (p.continuation && p.task) {
        p.task->active = p.continuation;
        p.task->handOff = true;
    }
}

bool Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = handle.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    if (child.task) {
        // The scheduler resumes the child as soon as the parent has suspended.
        child.task->active = handle;
        child.task->handOff = true;
        return true;
    }
    // Not scheduled: run the child here and go on at once if it finished.
    handle.resume();
    return !handle.done();
}

namespace {
RoutineTask* TaskOf(Routine::Handle h) { return h.promise().task; }
} // namespace

void WaitForFrame::await_suspend(Routine::Handle h) const noexcept {
    if (RoutineTask* t = TaskOf(h)) {
        t->wait = RoutineWait::Frame;
        t->setOnFrame = Engine::Current().time.frameCount;
    }
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    if (RoutineTask* t = TaskOf(h)) {
        const Time& time = Engine::Current().time;
        t->wait = RoutineWait::GameTime;
        t->setOnFrame = time.frameCount;
        t->resumeAt = time.time + static_cast<double>(seconds);
    }
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    if (RoutineTask* t = TaskOf(h)) {
        const Time& time = Engine::Current().time;
        t->wait = RoutineWait::RealTime;
        t->setOnFrame = time.frameCount;
        t->resumeAt = time.realtimeSinceStartup + static_cast<double>(seconds);
    }
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    if (RoutineTask* t = TaskOf(h)) {
        t->wait = RoutineWait::Condition;
        t->setOnFrame = Engine::Current().time.frameCount;
        t->condition = &condition;
    }
}

} // namespace eng
