/*
 * Exercises the queue that hands callables from other threads to the thread running engine frames.
 * Post, PendingCount, Drain and Clear are static, so queued calls outlive any one Engine and the
 * fixture empties the queue around each test. The tests post callables that write to test locals,
 * run engine.Frame, and then check what ran, when and in which order. The global new and delete
 * are replaced so that the last test can count heap allocations.
 */
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

// Counts allocations made on this thread while counting is switched on.
namespace {
// Kept per thread, so allocations made by other threads cannot disturb the count.
thread_local bool countAllocations = false;
thread_local long allocations = 0;
} // namespace

// Out of line, so the compiler does not pair an inlined malloc with a delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (countAllocations) ++allocations;
    // malloc(0) may return null, which would look like a failure, whereas operator new must return
    // a real pointer even for size zero.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced new comes from malloc, so both forms of delete must hand it to free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using eng::MainThreadQueue;

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThreadQueue::Clear();
        engine.GetSystem<MainThreadQueue>();
    }
    // Calls still queued here hold references to locals of a test that has already returned, so
    // they are dropped rather than run.
    void TearDown() override { MainThreadQueue::Clear(); }
    eng::Engine engine;
};

TEST_F(QueueTest, PostsFromAnotherThreadRunOnTheNextFrameInOrder) {
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i)
            MainThreadQueue::Post([&ran, &threads, i] {
                // No lock is needed: the callbacks run inside Frame on the test's own thread, not
                // on the worker.
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame";
    EXPECT_EQ(MainThreadQueue::PendingCount(), 500u);
    engine.Frame(0.016f);
    ASSERT_EQ(ran.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(ran[static_cast<size_t>(i)], i);
    for (auto id : threads) ASSERT_EQ(id, std::this_thread::get_id());
    // A second frame shows that the first one removed the calls it ran.
    engine.Frame(0.016f);
    EXPECT_EQ(ran.size(), 500u) << "each call runs once";
}

TEST_F(QueueTest, RunsBeforeTheFramesUpdates) {
    struct Watcher : eng::Component {
        const bool* flag;
        bool seenInUpdate = false;
        explicit Watcher(const bool* f) : flag(f) {}
        // Copies the flag during Update, so it reads true only if the queue was drained earlier in
        // the same frame.
        void Update() override { seenInUpdate = *flag; }
    };
    bool delivered = false;
    auto* watcher = eng::GameObject::Create("w")->AddComponent<Watcher>(&delivered);
    MainThreadQueue::Post([&] { delivered = true; });
    engine.Frame(0.016f);
    EXPECT_TRUE(watcher->seenInUpdate);
}

TEST_F(QueueTest, ManyPostersLoseNothingAndKeepEachPostersOrder) {
    constexpr int kThreads = 6, kEach = 2000;
    std::vector<std::vector<int>> seen(kThreads);
    // Holds the posters back until all are started, so that their posts really compete.
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                MainThreadQueue::Post([&seen, t, i] { seen[static_cast<size_t>(t)].push_back(i); });
        });
    go = true;
    // Frames run while the posters are still posting.
    for (int frame = 0; frame < 200; ++frame) engine.Frame(0.016f);
    for (auto& p : posters) p.join();
    // Picks up whatever was posted after the last frame of the loop; only after the joins is the
    // total of 6 * 2000 calls final.
    engine.Frame(0.016f);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
    }
}

TEST_F(QueueTest, CallsPostedWhileDrainingWaitForTheNextFrame) {
    std::vector<int> ran;
    MainThreadQueue::Post([&] {
        ran.push_back(1);
        // The inner lambda refers to ran itself, not to the outer closure, so it stays valid after
        // the outer call is gone.
        MainThreadQueue::Post([&] { ran.push_back(3); });
    });
    MainThreadQueue::Post([&] { ran.push_back(2); });
    engine.Frame(0.016f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    engine.Frame(0.016f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(QueueTest, AFailingCallIsLoggedAndTheRestStillRun) {
    std::vector<int> ran;
    eng::LogCapture log;
    MainThreadQueue::Post([&] { ran.push_back(1); });
    MainThreadQueue::Post([] { throw std::runtime_error("fetch parse"); });
    MainThreadQueue::Post([&] { ran.push_back(2); });
    engine.Frame(0.016f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.Contains("fetch parse"));
}

TEST_F(QueueTest, DrainingAnEmptyQueueAllocatesNothing) {
    // Warm up: storage from earlier posts is kept for reuse.
    for (int i = 0; i < 3; ++i) MainThreadQueue::Post([] {});
    MainThreadQueue::Drain();
    countAllocations = true;
    allocations = 0;
    for (int i = 0; i < 1000; ++i) {
        MainThreadQueue::Drain();
        // Calls the system's own step instead of a whole frame, so other systems' allocations stay
        // out of the count.
        engine.GetSystem<MainThreadQueue>().Step(eng::FrameStage::Input, engine);
    }
    // Switched off before the check, because the test macros may allocate.
    countAllocations = false;
    EXPECT_EQ(allocations, 0);
}

} // namespace
