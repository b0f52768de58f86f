#pragma once
#include "engine/core/Vec2.h"
#include <span>
#include <vector>

namespace eng {

// Polyline simplification (Ramer–Douglas–Peucker): a point is kept when it lies
// farther than the tolerance from the chord of the stretch it belongs to.
class LineUtility {
public:
    // Open polyline: the first and last points always stay. Replaces out.
    static void Simplify(std::span<const Vec2> points, float tolerance, std::vector<Vec2>& out);
    // Closed ring given without (or with) its first point repeated at the end;
    // the result keeps that form. A ring never drops below three points (fewer
    // in, returned unchanged), so it still encloses something.
    static void SimplifyClosed(std::span<const Vec2> ring, float tolerance, std::vector<Vec2>& out);
};

} // namespace eng
