#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include <span>
#include <vector>

namespace eng {

// A 2D collider made of closed polygon paths in the object's local space.
// Paths are independent: a point inside any of them counts as inside the
// collider (one path lying within another does not cut a hole). Queries take
// and return world positions.
class PolygonCollider2D : public Component {
public:
    int pathCount() const { return static_cast<int>(paths.size()); }
    // New paths start empty; dropping paths drops their points.
    void SetPathCount(int count);
    // Points as a ring, the first not repeated at the end. An index outside
    // 0..pathCount()-1 is logged and ignored.
    void SetPath(int index, std::span<const Vec2> points);
    // Empty for an index out of range.
    std::span<const Vec2> GetPath(int index) const;
    int GetTotalPointCount() const;

    // Inside (or on the border of) any path with at least three points.
    bool OverlapPoint(Vec2 worldPoint) const;
    // The point itself when it overlaps; otherwise the nearest point on any
    // path's edges. With no points at all there is nothing to snap to and the
    // point comes back unchanged.
    Vec2 ClosestPoint(Vec2 worldPoint) const;

private:
    std::vector<std::vector<Vec2>> paths;
};

} // namespace eng
