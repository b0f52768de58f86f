#pragma once
#include <array>

namespace eng {

// The page's frame times: the dt handed to Engine::Frame from the browser's
// clock of each animation frame, and the recent figures the page reports
// (time spent inside the frame, time between frames). The first frame and the
// first frame after a resume (hidden page, paused loop) count as one frame at
// 60 fps; any other gap longer than kMaxDelta counts as kMaxDelta.
class WebFrameClock {
public:
    static constexpr float kMaxDelta = 0.1f;
    static constexpr float kFirstDelta = 1.0f / 60.0f;
    static constexpr int kWindow = 120;

    // The browser's time of this frame, in milliseconds; returns dt in seconds.
    float Tick(double nowMs);
    // The next Tick starts a new run of frames (the loop was paused).
    void Restart() { running = false; }
    // Milliseconds spent inside the frame just run.
    void RecordWork(double ms);

    int Frames() const { return frames; }
    double WorkMeanMs() const;
    double WorkMaxMs() const;
    double IntervalMeanMs() const;

private:
    static double Mean(const std::array<double, kWindow>& values, int count);

    std::array<double, kWindow> work{};
    std::array<double, kWindow> intervals{};
    int workCount = 0;
    int intervalCount = 0;
    int workNext = 0;
    int intervalNext = 0;
    int frames = 0;
    double lastMs = 0.0;
    bool running = false;
};

} // namespace eng
