/*
 * Measures point-to-segment distance by projecting onto the stored delta.
 */
#include "area/Segment.h"

using eng::Vec2;

Segment::Segment(Vec2 s, Vec2 e) : start(s), end(e), delta(e - s), deltaMagnitudeSquare((e - s).SqrMagnitude()) {}

float Segment::GetDistance(Vec2 p) const {
    Vec2 v = p - start;
    const float d = Vec2::Dot(v, delta);
    // Zero length gives d = 0, so the division is skipped.
    if (d > 0.0f) {
        if (d > deltaMagnitudeSquare) v = p - end;
        else v = v - delta * (d / deltaMagnitudeSquare);
    }
    return v.Magnitude();
}
