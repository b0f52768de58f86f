#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include <span>
#include <vector>

namespace eng {
class Mesh;
}

// A closed ribbon of constant width around a polyline, as the mesh of the mesh
// filter on its object.
class LineGenerator : public eng::Component {
public:
    std::vector<eng::Vec2> points;

    // A new ribbon 2 units to each side of `points`.
    void Generate();

    // Fills mesh with the ribbon around points (treated as closed): 2n + 2
    // vertices (right, left per point, then the first pair again), mitred joins
    // `width` out from the centre line on straight runs, u along the arc length
    // scaled so the whole loop spans a whole number, v 0 right and 1 left.
    // totalLength receives that whole number.
    static eng::Mesh& CreateLineMeshFromPoints(eng::Mesh& mesh, std::span<const eng::Vec2> points, float width,
                                               float& totalLength);
};
