#pragma once
#include <cstdint>

namespace eng {

// Per-engine clock. Game time follows the frame time scaled by timeScale; real
// time is unscaled and, in tests and headless runs, advances by the fixed frame
// time so runs repeat exactly.
class Time {
public:
    float deltaTime = 0.0f;         // scaled frame time of the current frame
    float unscaledDeltaTime = 0.0f; // real frame time
    float timeScale = 1.0f;
    int targetFrameRate = -1;
    uint64_t frameCount = 0;

    double time = 0.0;                 // game seconds since start
    double realtimeSinceStartup = 0.0; // real seconds since start

    void Advance(float dt, float realDt) {
        unscaledDeltaTime = realDt;
        deltaTime = dt * timeScale;
        time += deltaTime;
        realtimeSinceStartup += realDt;
        ++frameCount;
    }
};

} // namespace eng
