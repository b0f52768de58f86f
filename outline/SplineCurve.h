#pragma once
#include "engine/core/Vec2.h"
#include <vector>

// A polyline in drawing order, world coordinates. When closed, the segment
// from the last point back to the first is implied (the first point is not repeated).
class SplineCurve {
public:
    std::vector<eng::Vec2> points;
    bool closed = false;

    // Centre and size of the axis-aligned box around the points.
    void GetCenterSize(eng::Vec2& center, eng::Vec2& size) const;
};
