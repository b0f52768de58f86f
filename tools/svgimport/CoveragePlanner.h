#pragma once
#include "engine/core/Vec2.h"
#include <vector>

// Where an area's coverage points and start point go. The part of the area a
// player can see (its polygons minus the areas drawn over it) gets points on
// a square grid, inset from every edge, then more wherever some visible spot
// is still out of reach; so painting the whole visible part reaches every
// point, and every visible spot lies within a stroke's reach (coverage radius
// 7 plus the mark's half-width 4.5) of some point.
class CoveragePlanner {
public:
    struct Region {
        std::vector<std::vector<eng::Vec2>> rings;     // the area's polygons
        std::vector<std::vector<eng::Vec2>> occluders; // polygons drawn over it
    };

    static constexpr float kSpacing = 8.0f; // grid step, under the 9 a stroke sweeps
    static constexpr float kInset = 2.0f;   // grid points keep this far from any edge
    static constexpr float kReach = 7.0f + 4.5f;
    static constexpr float kStep = 0.75f; // sampling of the visible part

    // Inside one of the rings and under none of the occluders.
    static bool Visible(const Region& region, eng::Vec2 p);
    // Distance to the nearest edge of a ring or an occluder.
    static float Clearance(const Region& region, eng::Vec2 p);
    // Visible samples on a kStep grid (what the other operations measure).
    static std::vector<eng::Vec2> VisibleSamples(const Region& region);

    static std::vector<eng::Vec2> CoveragePoints(const Region& region);
    // The visible sample farthest from every edge (a pole of inaccessibility);
    // the first ring's first point when nothing is visible.
    static eng::Vec2 StartPoint(const Region& region);
};
