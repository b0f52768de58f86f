#pragma once
#include "engine/core/Vec2.h"
#include <cstddef>
#include <span>

// Plane geometry on rings (closed, first point not repeated) and polylines,
// in double precision for checking what single-precision data will do.
class PolygonMath {
public:
    // Positive counter-clockwise, negative clockwise (y up).
    static double SignedArea(std::span<const eng::Vec2> ring);
    // Even-odd; points on the boundary may go either way.
    static bool Contains(std::span<const eng::Vec2> ring, eng::Vec2 p);
    static double DistanceToSegment(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b);
    static double DistanceToRing(std::span<const eng::Vec2> ring, eng::Vec2 p);
    // Signed distance to the ring's boundary: positive inside.
    static double SignedDistance(std::span<const eng::Vec2> ring, eng::Vec2 p);
    // Whether two non-adjacent edges touch or cross; the first such pair (edge
    // i runs from point i to point i + 1) when found.
    static bool FindSelfIntersection(std::span<const eng::Vec2> ring, size_t& edgeA, size_t& edgeB);
    // Where segments ab and cd come closest (their crossing, when they cross).
    static eng::Vec2 ClosestApproach(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, eng::Vec2 d);
    static bool SegmentsIntersect(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, eng::Vec2 d);
    static double Length(std::span<const eng::Vec2> polyline);
};
