/*
 * Turns browser timestamps into game time steps and keeps recent timings in two ring buffers. Tick
 * records the gap between frames, and RecordWork the time spent inside one.
 */
#include "platform/web/WebFrameClock.h"
#include <algorithm>

namespace eng {

float WebFrameClock::Tick(double nowMs) {
    ++frames;
    // With no earlier time to measure from, this tick records no interval, so a pause does not
    // distort the mean.
    if (!running) {
        running = true;
        lastMs = nowMs;
        return kFirstDelta;
    }
    const double gap = nowMs - lastMs;
    lastMs = nowMs;
    intervals[static_cast<size_t>(intervalNext)] = gap > 0.0 ? gap : 0.0;
    intervalNext = (intervalNext + 1) % kWindow;
    intervalCount = std::min(intervalCount + 1, kWindow);
    // A clock that stood still or went backwards moves the game by nothing.
    if (!(gap > 0.0)) return 0.0f;
    // The cap limits only the returned step; the interval stored above keeps the full gap.
    return std::min(static_cast<float>(gap / 1000.0), kMaxDelta);
}

void WebFrameClock::RecordWork(double ms) {
    work[static_cast<size_t>(workNext)] = ms > 0.0 ? ms : 0.0;
    workNext = (workNext + 1) % kWindow;
    workCount = std::min(workCount + 1, kWindow);
}

double WebFrameClock::Mean(const std::array<double, kWindow>& values, int count) {
    if (count == 0) return 0.0;
    double sum = 0.0;
    // Until the buffer wraps, only the first count entries have been written.
    for (int i = 0; i < count; ++i) sum += values[static_cast<size_t>(i)];
    return sum / count;
}

double WebFrameClock::WorkMeanMs() const { return Mean(work, workCount); }
double WebFrameClock::IntervalMeanMs() const { return Mean(intervals, intervalCount); }

double WebFrameClock::WorkMaxMs() const {
    double m = 0.0;
    for (int i = 0; i < workCount; ++i) m = std::max(m, work[static_cast<size_t>(i)]);
    return m;
}

} // namespace eng
