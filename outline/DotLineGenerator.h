#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include <span>

// Lays square dots at even spacing along a polyline, as the mesh of the mesh
// filter on its object (local space, z = 0). Each dot's texture coordinates
// cover 0..1, so the dot texture draws one dot per square.
class DotLineGenerator : public eng::Component {
public:
    float radius = 2.0f;  // half the side of a dot
    float padding = 8.0f; // wished spacing; the caller derives the real one from it
    // No stroke of a picture needs more; each dot is four vertices.
    static constexpr int kMaxDots = 10000;

    // A new mesh of `count` dots at arc lengths spacing, 2 × spacing, ... from
    // the first point; when the polyline ends first, one dot sits on its last
    // point and the rest stay empty (all-zero, still indexed).
    void Generate(std::span<const eng::Vec2> points, int count, float spacing);
};
