#pragma once
#include "engine/core/Quaternion.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "outline/SplineCurve.h"
#include <string_view>
#include <vector>

namespace eng {
class Spline;
class Transform;
} // namespace eng

// Stateless helpers: spline sampling and conversion into polylines, single-axis
// transform changes and search of descendants by name.
class GameUtility {
public:
    GameUtility() = delete;

    // Squared distance below which a sample counts as lying on a control point.
    static constexpr float kOnPointSqrTolerance = 1e-10f;

    // --- splines (the samples as last rebuilt; nothing here rebuilds) ---
    static std::vector<eng::Vec3> GetSampleVector3Positions(const eng::Spline& spline);
    // x, y of each sample; without the last one unless includeLast.
    static std::vector<eng::Vec2> GetSampleVector2Positions(const eng::Spline& spline, bool includeLast);
    static SplineCurve ToCurve(const eng::Spline& spline, bool useAsPolygon);
    // The spline cut at its corner points, in drawing order (reversed when
    // inverse); never empty. Consecutive curves share their joint.
    static std::vector<SplineCurve> ToMultiCurves(const eng::Spline& spline, bool inverse);

    // --- transforms ---
    static void SetLocalPositionX(eng::Transform& t, float value);
    static void SetLocalPositionY(eng::Transform& t, float value);
    static void SetLocalPositionZ(eng::Transform& t, float value);
    static void SetPositionX(eng::Transform& t, float value);
    static void SetPositionY(eng::Transform& t, float value);
    static void SetPositionZ(eng::Transform& t, float value);
    static void SetLocalPositionAndRotation(eng::Transform& t, eng::Vec3 position, eng::Quaternion rotation);
    static void SwapPosition(eng::Transform& t1, eng::Transform& t2);
    static void SwapRotation(eng::Transform& t1, eng::Transform& t2);
    // length = |v|, then v scaled to unit length (a zero vector stays zero).
    static void NormalizeWithLength(eng::Vec3& v, float& length);

    // --- search ---
    // Descendants whose name equals `name` (or contains it, when contain), in
    // pre-order when recursive, else direct children only. t itself is never tested.
    static std::vector<eng::Transform*> Find(const eng::Transform& t, std::string_view name, bool contain,
                                             bool recursive);
    // First pre-order descendant named exactly `name`; nullptr when none.
    static eng::Transform* FindRecursive(const eng::Transform& t, std::string_view name);
};
