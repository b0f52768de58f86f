#pragma once
#include "engine/core/Vec2.h"
#include "tools/svgimport/SvgTransform.h"
#include <vector>

// One subpath of an SVG shape as cubic Bézier segments (lines are cubics with
// their handles on their ends, so they stay straight under any affine map).
struct SvgSubpath {
    struct Segment {
        eng::Vec2 p0, c1, c2, p3;
        bool line = false;
        eng::Vec2 At(float t) const;
        // Direction leaving p0 and arriving at p3 (zero for a point).
        eng::Vec2 StartDirection() const;
        eng::Vec2 EndDirection() const;
        // de Casteljau split at t.
        void Split(float t, Segment& left, Segment& right) const;
    };

    std::vector<Segment> segments;
    bool closed = false;

    bool Empty() const { return segments.empty(); }
    eng::Vec2 Start() const { return segments.front().p0; }
    eng::Vec2 End() const { return segments.back().p3; }
    void Transform(const SvgTransform& t);
    // Same path run the other way.
    void Reverse();
    // Points along the path, `perSegment` a segment, the end included.
    std::vector<eng::Vec2> Sample(int perSegment) const;
};
