/*
 * Drives coroutines from frame to frame. Start runs a new routine up to its first wait, and Step
 * later resumes it whenever Ready finds its wait over. Finish marks a task as ended and Compact
 * erases it. Two guards make this re-entrant: stepping blocks erasing while a loop walks the
 * tasks, and running keeps a coroutine's frame alive while its own code executes.
 */
#include "engine/scene/RoutineScheduler.h"
#include "engine/scene/Component.h"
#include "engine/core/Time.h"
#include <algorithm>

namespace eng {

RoutineScheduler::~RoutineScheduler() {
    for (auto& t : tasks) t->root = Routine();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (routine.Done()) return {};
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId++;
    task->owner = owner;
    task->ownerRef.Reset(owner);
    task->root = std::move(routine);
    task->active = task->root.GetHandle();
    task->active.promise().task = task.get();
    // The reference is to the heap object, so it survives the vector growing if the routine starts
    // others. The id is copied because t may be gone after Resume.
    RoutineTask& t = *task;
    const uint64_t id = t.id;
    tasks.push_back(std::move(task));
    Resume(t); // may finish and free the task
    return RoutineHandle{id};
}

void RoutineScheduler::Resume(RoutineTask& task) {
    task.wait = RoutineWait::None;
    task.condition = nullptr;
    task.running = true;
    // Awaiting a routine and finishing one hand over here, within this resume.
    do {
        // Cleared before each resume, so the loop goes round again only for a hand-over made
        // during that resume.
        task.handOff = false;
        task.active.resume();
    } while (task.handOff && !task.finished);
    task.running = false;
    if (task.root.Done() || task.finished) Finish(task);
}

// A routine that stops itself passes here twice. The first call only marks it, since running is
// set. Once it suspends, Resume clears running and calls again, which frees the frame.
void RoutineScheduler::Finish(RoutineTask& task) {
    task.finished = true;
    task.wait = RoutineWait::None;
    task.condition = nullptr;
    // Destroying the root frame destroys any awaited child frames it holds.
    if (!task.running) task.root = Routine();
    if (stepping == 0) Compact();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& t : tasks)
        if (t->id == handle.id && !t->finished) {
            // Finish may erase from tasks and invalidate the loop's iterators, so return at once.
            Finish(*t);
            return;
        }
}

void RoutineScheduler::StopAll(const Component* owner) {
    ++stepping; // keep the vector stable while finishing
    for (auto& t : tasks)
        if (t->owner == owner && !t->finished) Finish(*t);
    --stepping;
    if (stepping == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (const auto& t : tasks)
        if (t->id == handle.id) return !t->finished;
    return false;
}

size_t RoutineScheduler::RunningCount() const {
    size_t n = 0;
    for (const auto& t : tasks) n += t->finished ? 0 : 1;
    return n;
}

bool RoutineScheduler::Ready(const RoutineTask& t) const {
    if (t.finished || t.running) return false;
    // With setOnFrame 10, even a wait of zero seconds is ready no earlier than frame 11.
    if (time.frameCount <= t.setOnFrame) return false; // never in the frame the wait began
    switch (t.wait) {
    case RoutineWait::Frame: return true;
    case RoutineWait::GameTime: return time.time >= t.resumeAt;
    case RoutineWait::RealTime: return time.realtimeSinceStartup >= t.resumeAt;
    case RoutineWait::Condition: return t.condition && (*t.condition)();
    case RoutineWait::None: return false;
    }
    return false;
}

void RoutineScheduler::Step() {
    ++stepping;
    const size_t count = tasks.size(); // routines started during the step wait for the next one
    for (size_t i = 0; i < count; ++i) {
        // Indexing stays valid if a resumed routine appends to tasks, where an iterator would not.
        RoutineTask& t = *tasks[i];
        if (!t.ownerRef) {
            Finish(t);
            continue;
        }
        if (Ready(t)) Resume(t);
    }
    --stepping;
    Compact();
}

void RoutineScheduler::Compact() {
    if (stepping != 0) return;
    for (auto& t : tasks)
        if (t->finished && !t->running) t->root = Routine();
    std::erase_if(tasks, [](const std::unique_ptr<RoutineTask>& t) { return t->finished && !t->running; });
}

} // namespace eng
