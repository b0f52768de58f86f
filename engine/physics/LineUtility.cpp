#include "engine/physics/LineUtility.h"
#include <utility>

namespace eng {

namespace {

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    if (len2 <= 0.0f) return (p - a).Magnitude();
    float t = Vec2::Dot(p - a, ab) / len2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (p - (a + ab * t)).Magnitude();
}

// Index of the point farthest from the chord first..last, strictly between them; -1 when none.
long Farthest(std::span<const Vec2> pts, size_t first, size_t last, float& distance) {
    long best = -1;
    distance = -1.0f;
    for (size_t i = first + 1; i < last; ++i) {
        const float d = DistanceToSegment(pts[i], pts[first], pts[last]);
        if (d > distance) {
            distance = d;
            best = static_cast<long>(i);
        }
    }
    return best;
}

// Marks the points of first..last to keep. An explicit stack: rings from long
// splines would go deep with recursion.
void MarkKept(std::span<const Vec2> pts, size_t first, size_t last, float tolerance, std::vector<char>& keep) {
    std::vector<std::pair<size_t, size_t>> stack{{first, last}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        float d = 0.0f;
        const long i = Farthest(pts, a, b, d);
        if (i < 0 || d <= tolerance) continue;
        keep[static_cast<size_t>(i)] = 1;
        stack.push_back({a, static_cast<size_t>(i)});
        stack.push_back({static_cast<size_t>(i), b});
    }
}

} // namespace

void LineUtility::Simplify(std::span<const Vec2> points, float tolerance, std::vector<Vec2>& out) {
    out.clear();
    const size_t n = points.size();
    if (n <= 2) {
        out.assign(points.begin(), points.end());
        return;
    }
    std::vector<char> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    MarkKept(points, 0, n - 1, tolerance, keep);
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
}

void LineUtility::SimplifyClosed(std::span<const Vec2> ring, float tolerance, std::vector<Vec2>& out) {
    out.clear();
    const bool repeated = ring.size() > 1 && ring.front() == ring.back();
    const std::span<const Vec2> pts = repeated ? ring.first(ring.size() - 1) : ring;
    const size_t n = pts.size();
    if (n <= 3) {
        out.assign(ring.begin(), ring.end());
        return;
    }
    // Split the ring at point 0 and the point farthest from it, then simplify
    // both halves as open lines; both split points always stay.
    size_t far = 1;
    float farDist = -1.0f;
    for (size_t i = 1; i < n; ++i) {
        const float d = (pts[i] - pts[0]).SqrMagnitude();
        if (d > farDist) {
            farDist = d;
            far = i;
        }
    }
    std::vector<Vec2> closed(pts.begin(), pts.end());
    closed.push_back(pts[0]);
    std::vector<char> keep(n + 1, 0);
    keep[0] = keep[far] = keep[n] = 1;
    MarkKept(closed, 0, far, tolerance, keep);
    MarkKept(closed, far, n, tolerance, keep);

    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) kept += keep[i] ? 1 : 0;
    if (kept < 3) {
        // A thin ring collapsed to a line: keep the point that stands farthest
        // off it, whichever half it is in.
        float best = -1.0f;
        size_t third = 0;
        for (size_t i = 1; i < n; ++i) {
            if (i == far) continue;
            const float d = DistanceToSegment(pts[i], pts[0], pts[far]);
            if (d > best) {
                best = d;
                third = i;
            }
        }
        keep[third] = 1;
    }
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(pts[i]);
    if (repeated) out.push_back(pts[0]);
}

} // namespace eng
