/*
 * Holds delayed calls in entries and runs the due ones once per frame, in the Input stage. After
 * turns a delay into a due time on the engine's real-time clock; Step moves due entries to running
 * and calls them there, so a callback may schedule more without disturbing the loop. earliest
 * caches the smallest due time, which lets Step return at once on idle frames.
 */
#include "sdk/Scheduler.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>

namespace sdk {

Scheduler::Scheduler(eng::Engine&) {
    entries.reserve(16);
    running.reserve(16);
}

void Scheduler::After(double seconds, std::function<void()> fn) {
    if (!fn) return;
    if (!eng::Engine::HasCurrent()) {
        eng::MainThreadQueue::Post(std::move(fn));
        return;
    }
    eng::Engine& engine = eng::Engine::Current();
    // A negative or NaN delay becomes 0.
    const double delay = seconds > 0.0 ? seconds : 0.0;
    engine.GetSystem<Scheduler>().Add(engine.time.realtimeSinceStartup + delay, std::move(fn));
}

void Scheduler::Add(double due, std::function<void()> fn) {
    entries.push_back({due, nextOrder++, std::move(fn)});
    if (due < earliest) earliest = due;
}

void Scheduler::Step(eng::FrameStage stage, eng::Engine& engine) {
    if (stage != eng::FrameStage::Input) return;
    const double now = engine.time.realtimeSinceStartup;
    if (now < earliest) return; // the usual frame: nothing due, nothing allocated
    // Take what is due now; calls scheduled while these run wait for a later frame.
    auto split = std::stable_partition(entries.begin(), entries.end(), [now](const Entry& e) { return e.due > now; });
    running.clear();
    running.insert(running.end(), std::make_move_iterator(split), std::make_move_iterator(entries.end()));
    entries.erase(split, entries.end());
    // Rebuilt before the callbacks run, because their Add calls may lower it again.
    earliest = std::numeric_limits<double>::infinity();
    for (const auto& e : entries) earliest = std::min(earliest, e.due);
    // Equal due times run in the order they were added.
    std::sort(running.begin(), running.end(),
              [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& e : running) {
        // One failing callback must not keep the rest from running.
        try {
            e.fn();
        } catch (const std::exception& ex) {
            eng::Log::Error(std::string("Service completion failed: ") + ex.what());
        } catch (...) {
            eng::Log::Error("Service completion failed");
        }
    }
    // Releases what the callbacks captured but keeps the capacity.
    running.clear();
}

} // namespace sdk
