/*
 * Collects calls posted under a lock and runs them in batches during the frame's input stage. The
 * queue is one per process, so the static methods need no engine. Draining swaps the pending and
 * running lists, then makes the calls with the lock released.
 */
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace eng {

namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running; // kept between drains so its storage is reused
    // Mirrors pending.size(), letting Drain and PendingCount look without taking the lock.
    std::atomic<size_t> count{0};
    bool draining = false;
};

Queue& Q() {
    static Queue queue;
    return queue;
}

} // namespace

MainThreadQueue::MainThreadQueue(Engine& /*engine*/) {
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.pending.reserve(64);
    q.running.reserve(64);
}

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.pending.push_back(std::move(fn));
    q.count.store(q.pending.size(), std::memory_order_release);
}

size_t MainThreadQueue::Drain() {
    Queue& q = Q();
    // A posted call that itself drains gets 0 here, which protects the list being run.
    if (q.count.load(std::memory_order_acquire) == 0 || q.draining) return 0;
    q.draining = true;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Calls posted from now on wait for the next drain, so a call that reposts itself cannot
        // loop forever.
        q.running.swap(q.pending);
        q.count.store(0, std::memory_order_release);
    }
    const size_t n = q.running.size();
    for (size_t i = 0; i < n; ++i) {
        // Caught per call, so one failure does not drop the rest of the batch.
        try {
            q.running[i]();
        } catch (const std::exception& e) {
            Log::Error(std::string("MainThreadQueue: a posted call failed: ") + e.what());
        } catch (...) {
            Log::Error("MainThreadQueue: a posted call failed");
        }
    }
    q.running.clear();
    q.draining = false;
    return n;
}

size_t MainThreadQueue::PendingCount() { return Q().count.load(std::memory_order_acquire); }

void MainThreadQueue::Clear() {
    Queue& q = Q();
    // Declared outside the locked block so that the captures are destroyed after unlocking; a
    // destructor that posts would otherwise deadlock.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        dropped.swap(q.pending);
        q.count.store(0, std::memory_order_release);
    }
}

void MainThreadQueue::Step(FrameStage stage, Engine& /*engine*/) {
    if (stage == FrameStage::Input) Drain();
}

} // namespace eng
