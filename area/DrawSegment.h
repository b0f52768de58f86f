#pragma once
#include "engine/core/Vec2.h"

// One short piece of a paint stroke: grows in the scene, then is baked into
// the area's paint texture. A plain value kept in growable arrays.
struct DrawSegment {
    eng::Vec2 p1{};
    eng::Vec2 p2{};
    eng::Vec2 direction{}; // of the whole stroke; zero for a stroke of no length
    eng::Vec2 normal{};    // left-hand perpendicular of direction
    float t = 0.0f;        // growth, 0 when made, 1 when fully grown
};
