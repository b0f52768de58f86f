/*
 * Answers point queries against closed paths kept in local space. Each query fetches the
 * local-to-world matrix once and transforms the path points as it walks the edges; no world
 * positions are cached, so an edited path shows in the next query. The inside test alone decides
 * OverlapPoint, while ClosestPoint uses it to return early before measuring that path's edges.
 */
#include "engine/physics/PolygonCollider2D.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4.h"
#include <string>

namespace eng {

namespace {

Vec2 ToWorld(const Matrix4& m, Vec2 p) { return m.MultiplyPoint(Vec3{p, 0.0f}).XY(); }

Vec2 ClosestOnSegment(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // A zero-length edge has no direction to project onto, and the division below needs a nonzero
    // length.
    if (len2 <= 0.0f) return a;
    float t = Vec2::Dot(p - a, ab) / len2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + ab * t;
}

// The cross product must be exactly zero for p to be collinear; the dot product is then positive
// only when both ends lie on the same side of p.
bool OnSegment(Vec2 a, Vec2 b, Vec2 p) {
    if (Vec2::Cross(b - a, p - a) != 0.0f) return false;
    return Vec2::Dot(p - a, p - b) <= 0.0f;
}

// Even-odd crossing test against one ring; border points count as inside so
// that a point snapped onto an edge stays where it is on the next query.
bool InsideRing(const std::vector<Vec2>& ring, const Matrix4& m, Vec2 p) {
    const size_t n = ring.size();
    if (n < 3) return false;
    bool inside = false;
    Vec2 a = ToWorld(m, ring[n - 1]);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 b = ToWorld(m, ring[i]);
        if (OnSegment(a, b, p)) return true;
        // An edge whose ends are both at p's height is skipped, so the division never sees b.y
        // equal to a.y. For the edge (0,0) to (4,4) and p (1,2), x is 2, and 1 < 2 flips the
        // state.
        if ((a.y > p.y) != (b.y > p.y)) {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
        a = b;
    }
    return inside;
}

} // namespace

void PolygonCollider2D::SetPathCount(int count) {
    if (count < 0) {
        Log::Warning("PolygonCollider2D: negative path count " + std::to_string(count) + " treated as 0");
        count = 0;
    }
    paths.resize(static_cast<size_t>(count));
}

void PolygonCollider2D::SetPath(int index, std::span<const Vec2> points) {
    if (index < 0 || index >= pathCount()) {
        Log::Warning("PolygonCollider2D: path " + std::to_string(index) + " out of range (" +
                     std::to_string(pathCount()) + " paths)");
        return;
    }
    paths[static_cast<size_t>(index)].assign(points.begin(), points.end());
}

std::span<const Vec2> PolygonCollider2D::GetPath(int index) const {
    if (index < 0 || index >= pathCount()) return {};
    return paths[static_cast<size_t>(index)];
}

int PolygonCollider2D::GetTotalPointCount() const {
    size_t n = 0;
    for (const auto& p : paths) n += p.size();
    return static_cast<int>(n);
}

bool PolygonCollider2D::OverlapPoint(Vec2 worldPoint) const {
    const Matrix4 m = transform().LocalToWorld();
    for (const auto& ring : paths)
        if (InsideRing(ring, m, worldPoint)) return true;
    return false;
}

Vec2 PolygonCollider2D::ClosestPoint(Vec2 worldPoint) const {
    const Matrix4 m = transform().LocalToWorld();
    bool any = false;
    Vec2 best = worldPoint;
    float bestDist = 0.0f;
    for (const auto& ring : paths) {
        if (InsideRing(ring, m, worldPoint)) return worldPoint;
        const size_t n = ring.size();
        if (n == 0) continue;
        // Starting from the last point makes the closing edge the first one tested. A single-point
        // path gives one zero-length edge, so its point still competes.
        Vec2 a = ToWorld(m, ring[n - 1]);
        for (size_t i = 0; i < n; ++i) {
            const Vec2 b = ToWorld(m, ring[i]);
            const Vec2 c = ClosestOnSegment(a, b, worldPoint);
            const float d = (c - worldPoint).SqrMagnitude();
            // The flag admits the first candidate, since no squared distance is below the initial
            // 0.
            if (!any || d < bestDist) {
                best = c;
                bestDist = d;
                any = true;
            }
            a = b;
        }
    }
    return best;
}

} // namespace eng
