#pragma once
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Component;
class Time;

enum class RoutineWait { None, Frame, GameTime, RealTime, Condition };

// One started routine: the outermost coroutine plus the innermost one that is
// currently suspended, and what it waits for.
struct RoutineTask {
    uint64_t id = 0;
    Routine root;
    Routine::Handle active{};
    Component* owner = nullptr;
    Ref<Component> ownerRef;
    RoutineWait wait = RoutineWait::None;
    uint64_t setOnFrame = 0;
    double resumeAt = 0.0;
    std::function<bool()>* condition = nullptr;
    bool running = false;
    bool finished = false;
    bool handOff = false; // a routine started or ended an awaited one: resume `active` now
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(Time& time) : time(time) {}
    ~RoutineScheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // The frame's routine step: resumes every routine whose wait is over.
    void Step();

    Time& GetTime() { return time; }

private:
    void Resume(RoutineTask& task);
    void Finish(RoutineTask& task);
    bool Ready(const RoutineTask& task) const;
    void Compact();

    Time& time;
    std::vector<std::unique_ptr<RoutineTask>> tasks;
    uint64_t nextId = 1;
    int stepping = 0;
};

} // namespace eng
