/*
 * Answers questions about area, containment, distance, crossing and length for rings and
 * polylines. Coordinates are widened to double before the area, distance and side products are
 * formed, so that small differences survive. Orient is the side test that the crossing test and
 * the closest-approach search both build on.
 */
#include "game/level/PolygonMath.h"
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using eng::Vec2;

// Shoelace sum: the square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0, halved to 1; in reverse
// order it gives -1. An empty ring gives 0.
double PolygonMath::SignedArea(std::span<const Vec2> ring) {
    double a = 0.0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[i], q = ring[(i + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a * 0.5;
}

bool PolygonMath::Contains(std::span<const Vec2> ring, Vec2 p) {
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = ring[i], b = ring[j];
        // A vertex level with p counts as below it, so a ray through that vertex is not counted
        // twice. Level edges drop out, which keeps the divisor below from being zero.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (static_cast<double>(p.y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                       (static_cast<double>(b.y) - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

double PolygonMath::DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
    const double apx = static_cast<double>(p.x) - a.x, apy = static_cast<double>(p.y) - a.y;
    const double len2 = abx * abx + aby * aby;
    // A segment of no length would divide by zero, so it counts as its point a.
    double t = len2 > 0.0 ? (apx * abx + apy * aby) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(apx - abx * t, apy - aby * t);
}

double PolygonMath::DistanceToRing(std::span<const Vec2> ring, Vec2 p) {
    // An empty ring leaves this huge value, which SignedDistance then returns negated, as far
    // outside.
    double d = 1e300;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) d = std::min(d, DistanceToSegment(p, ring[i], ring[(i + 1) % n]));
    return d;
}

double PolygonMath::SignedDistance(std::span<const Vec2> ring, Vec2 p) {
    const double d = DistanceToRing(ring, p);
    return Contains(ring, p) ? d : -d;
}

namespace {

double Orient(Vec2 a, Vec2 b, Vec2 c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Just a bounding-box test, so it holds only for a p already known to be collinear with ab.
bool OnSegment(Vec2 a, Vec2 b, Vec2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

} // namespace

bool PolygonMath::SegmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const double d1 = Orient(c, d, a), d2 = Orient(c, d, b), d3 = Orient(a, b, c), d4 = Orient(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    if (d1 == 0 && OnSegment(c, d, a)) return true;
    if (d2 == 0 && OnSegment(c, d, b)) return true;
    if (d3 == 0 && OnSegment(a, b, c)) return true;
    if (d4 == 0 && OnSegment(a, b, d)) return true;
    return false;
}

bool PolygonMath::FindSelfIntersection(std::span<const Vec2> ring, size_t& edgeA, size_t& edgeB) {
    const size_t n = ring.size();
    if (n < 4) return false;
    // Edges sorted by their left end; only edges whose x ranges overlap are compared.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    auto lo = [&](size_t i) { return std::min(ring[i].x, ring[(i + 1) % n].x); };
    auto hi = [&](size_t i) { return std::max(ring[i].x, ring[(i + 1) % n].x); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lo(a) < lo(b); });
    bool found = false;
    for (size_t oi = 0; oi < n; ++oi) {
        const size_t i = order[oi];
        // The order is by left end, so the first edge starting right of i's right end finishes the
        // search for i.
        for (size_t oj = oi + 1; oj < n && lo(order[oj]) <= hi(i); ++oj) {
            const size_t j = order[oj];
            const size_t a = std::min(i, j), b = std::max(i, j);
            if (b == a + 1 || (a == 0 && b == n - 1)) continue; // neighbours share a point
            if (SegmentsIntersect(ring[a], ring[(a + 1) % n], ring[b], ring[(b + 1) % n])) {
                // The sweep meets pairs in x order; keeping the lowest a, then the lowest b, makes
                // the answer independent of it. Without a hit the outputs stay untouched.
                if (!found || a < edgeA || (a == edgeA && b < edgeB)) {
                    edgeA = a;
                    edgeB = b;
                }
                found = true;
            }
        }
    }
    return found;
}

Vec2 PolygonMath::ClosestApproach(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const double den = Orient(c, d, a) - Orient(c, d, b);
    if (den != 0.0) {
        // The side value changes linearly from a to b: for a (0,0), b (4,0), c (1,-1), d (1,1) it
        // runs from 2 to -6, so t is 2/8 and p is (1,0).
        const double t = Orient(c, d, a) / den;
        if (t >= 0.0 && t <= 1.0) {
            const Vec2 p{static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t),
                         static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t)};
            // t places p on the endless line through cd, so p must also lie near the segment
            // itself.
            if (DistanceToSegment(p, c, d) < 1e-4) return p;
        }
    }
    // Touching or overlapping: the end point nearest the other segment.
    Vec2 best = a;
    double bestD = 1e300;
    for (Vec2 p : {a, b})
        if (const double dd = DistanceToSegment(p, c, d); dd < bestD) {
            bestD = dd;
            best = p;
        }
    for (Vec2 p : {c, d})
        if (const double dd = DistanceToSegment(p, a, b); dd < bestD) {
            bestD = dd;
            best = p;
        }
    return best;
}

double PolygonMath::Length(std::span<const Vec2> polyline) {
    double l = 0.0;
    for (size_t i = 1; i < polyline.size(); ++i) l += Vec2::Distance(polyline[i - 1], polyline[i]);
    return l;
}
