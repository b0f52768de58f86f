/*
 * Measures a frame between two calls of Step: the input stage takes the starting clock and
 * allocation count, and the end-of-frame stage turns them into a stored record. The same pair of
 * stages brackets the watch calls and the callgrind collection, so all three cover the same frame.
 */
#include "bench/gamerun/FrameProbe.h"
#include "bench/support/AllocCounter.h"
#include <cstdlib>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SB_CALLGRIND 1
#endif

bool FrameProbe::UnderCallgrind() {
#ifdef SB_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

FrameProbe::FrameProbe(eng::Engine&) {
    if (const char* w = std::getenv("SB_WATCH_FRAME"); w && *w) watchFrame = std::atol(w);
}

// The empty asm and noinline keep this a real call that a breakpoint can hit.
__attribute__((noinline)) void FrameProbe::WatchBegin() { asm volatile(""); }
__attribute__((noinline)) void FrameProbe::WatchEnd() { asm volatile(""); }

void FrameProbe::Step(eng::FrameStage stage, eng::Engine&) {
    if (stage == eng::FrameStage::Input) {
        inFrame = true;
        // The index is the number of frames recorded so far, so it stands still while recording is
        // off.
        watching = static_cast<long>(frames.size()) == watchFrame;
        if (watching) WatchBegin();
        startAllocations = AllocCounter::Count();
        start = std::chrono::steady_clock::now();
#ifdef SB_CALLGRIND
        if (collect && UnderCallgrind() && collect()) {
            collecting = true;
            CALLGRIND_TOGGLE_COLLECT;
        }
#endif
        return;
    }
    // An end without a seen start is ignored.
    if (stage != eng::FrameStage::EndOfFrame || !inFrame) return;
#ifdef SB_CALLGRIND
    if (collecting) {
        CALLGRIND_TOGGLE_COLLECT;
        collecting = false;
        collectedPhases.push_back(phase ? phase() : 0);
    }
#endif
    const auto end = std::chrono::steady_clock::now();
    const uint64_t allocations = AllocCounter::Count() - startAllocations;
    inFrame = false;
    if (watching) WatchEnd();
    if (!recording) return;
    // Reserved ahead so the probe's own bookkeeping stays out of the counts.
    if (frames.size() == frames.capacity()) frames.reserve(frames.size() * 2 + 4096);
    frames.push_back({std::chrono::duration<double>(end - start).count(),
                      std::chrono::duration<double>(start - created).count(), allocations, phase ? phase() : 0});
}
