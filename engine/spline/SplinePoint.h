#pragma once
#include "engine/core/Vec3.h"

namespace eng {

// How a control point joins its two segments. The values are stored in level
// files, so they never change.
enum class SplinePointKind : int {
    Smooth = 0,     // tangents mirrored: same length, opposite directions
    Corner = 1,     // tangents independent: the curve may turn sharply here
    SmoothFree = 2, // tangents aligned, each with its own length
};

// One control point. Tangents are offsets from the position: the curve leaves
// along outTangent and arrives along inTangent (pointing back).
struct SplinePoint {
    SplinePointKind kind = SplinePointKind::Smooth;
    Vec3 position{};
    Vec3 inTangent{};
    Vec3 outTangent{};
    float width = 1.0f; // per-point size for consumers that vary a line's width; sampling ignores it

    bool operator==(const SplinePoint&) const = default;
};

} // namespace eng
