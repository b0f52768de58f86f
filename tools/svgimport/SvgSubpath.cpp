/*
 * Geometry of cubic segments and of the chains they form: evaluating, cutting, mapping, reversing
 * and sampling. Straight pieces go through the same formulas as curves.
 */
#include "tools/svgimport/SvgSubpath.h"
#include <algorithm>

using eng::Vec2;

Vec2 SvgSubpath::Segment::At(float t) const {
    const float u = 1.0f - t;
    return p0 * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

Vec2 SvgSubpath::Segment::StartDirection() const {
    // A handle resting on its end gives no direction, so the next control point is tried; a
    // segment shrunk to a point yields zero.
    for (Vec2 q : {c1, c2, p3})
        if ((q - p0).SqrMagnitude() > 1e-12f) return (q - p0).Normalized();
    return {};
}

Vec2 SvgSubpath::Segment::EndDirection() const {
    for (Vec2 q : {c2, c1, p0})
        if ((p3 - q).SqrMagnitude() > 1e-12f) return (p3 - q).Normalized();
    return {};
}

void SvgSubpath::Segment::Split(float t, Segment& left, Segment& right) const {
    // Repeated interpolation (de Casteljau) keeps the exact curve, and both halves share m, so no
    // gap opens.
    const Vec2 a = Vec2::Lerp(p0, c1, t), b = Vec2::Lerp(c1, c2, t), c = Vec2::Lerp(c2, p3, t);
    const Vec2 d = Vec2::Lerp(a, b, t), e = Vec2::Lerp(b, c, t);
    const Vec2 m = Vec2::Lerp(d, e, t);
    left = {p0, a, d, m, line};
    right = {m, e, c, p3, line};
    if (line) { // keep straight pieces with handles on their ends
        left.c1 = p0;
        left.c2 = m;
        right.c1 = m;
        right.c2 = p3;
    }
}

void SvgSubpath::Transform(const SvgTransform& t) {
    for (Segment& s : segments) {
        s.p0 = t.Apply(s.p0);
        s.c1 = t.Apply(s.c1);
        s.c2 = t.Apply(s.c2);
        s.p3 = t.Apply(s.p3);
    }
}

void SvgSubpath::Reverse() {
    // Order and ends must both be turned, or neighbours would no longer meet.
    std::reverse(segments.begin(), segments.end());
    for (Segment& s : segments) {
        std::swap(s.p0, s.p3);
        std::swap(s.c1, s.c2);
    }
}

std::vector<Vec2> SvgSubpath::Sample(int perSegment) const {
    std::vector<Vec2> out;
    if (segments.empty()) return out;
    perSegment = std::max(perSegment, 1);
    for (const Segment& s : segments)
        for (int k = 0; k < perSegment; ++k)
            out.push_back(s.At(static_cast<float>(k) / static_cast<float>(perSegment)));
    // Each segment leaves out its own end, so joints appear once: two segments at 4 give 9 points.
    out.push_back(segments.back().p3);
    return out;
}
