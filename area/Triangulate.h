#pragma once
#include "engine/core/Vec2.h"
#include <cstdint>
#include <span>
#include <vector>

// Ear clipping of one simple polygon given as a clockwise ring (y up, the
// first point not repeated). Plain single-precision arithmetic with no epsilon:
// meshes already built from level data depend on exactly these triangles.
class Triangulate {
public:
    // Appends three indices per triangle; what triangles held stays in place.
    // Counter-clockwise or degenerate rings give fewer triangles, never a failure.
    static void Execute(std::span<const eng::Vec2> vertices, std::vector<int32_t>& triangles);
    // Clockwise turn A -> B -> C, collinear included.
    static bool TriangleIsClockwise(eng::Vec2 A, eng::Vec2 B, eng::Vec2 C);
    // P strictly inside ABC, either winding; edges and corners are outside.
    static bool TriangleContainsPoint(eng::Vec2 A, eng::Vec2 B, eng::Vec2 C, eng::Vec2 P);
    // Tests points eight at a time where the processor can (on by default
    // there), else four; the triangles are the same. Returns whether on.
    static bool UseWideLanes(bool on);
};
