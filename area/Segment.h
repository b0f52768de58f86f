#pragma once
#include "engine/core/Vec2.h"

// A whole stroke as used by the coverage test.
struct Segment {
    eng::Vec2 start{};
    eng::Vec2 end{};
    eng::Vec2 delta{};
    float deltaMagnitudeSquare = 0.0f;

    Segment() = default;
    Segment(eng::Vec2 start, eng::Vec2 end);

    // Distance from p to the closest point of the segment (the start point for
    // a segment of no length).
    float GetDistance(eng::Vec2 p) const;
};
