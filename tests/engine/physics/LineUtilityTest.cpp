/*
 * Checks line simplification on open polylines and closed rings against exact results and against
 * general rules. Small cases list the points that must remain. For larger or nearly flat shapes
 * the helpers test properties instead: output points come from the input in the same order, at
 * least three distinct places in the ring are kept, and no input point ends up farther from the
 * result than the tolerance.
 */
#include "engine/physics/LineUtility.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace eng;

namespace {

// Projects p onto the line through a and b and clamps the result to the segment. For p = {13, 0}
// and a segment from {0, 0} to {10, 0}, t is 1.3, clamped to 1, and the distance is 3.
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // A segment of length zero would divide by zero; t = 0 makes the result the distance to a.
    float t = len2 > 0 ? Vec2::Dot(p - a, ab) / len2 : 0.0f;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return (p - (a + ab * t)).Magnitude();
}

// The modulo adds the edge from the last point back to the first, so the ring need not repeat its
// first point. An empty ring gives the starting value 1e30.
float DistanceToRing(Vec2 p, const std::vector<Vec2>& ring) {
    float best = 1e30f;
    for (size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, DistanceToSegment(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Output points must be input points, in input order.
bool IsOrderedSubset(const std::vector<Vec2>& out, const std::vector<Vec2>& in) {
    size_t j = 0;
    for (Vec2 p : out) {
        while (j < in.size() && !(in[j] == p)) ++j;
        if (j == in.size()) return false;
        // Steps past the matched point, so a point that occurs twice in the output must occur
        // twice in the input as well.
        ++j;
    }
    return true;
}

struct OpenCase {
    const char* name;
    std::vector<Vec2> points;
    float tolerance;
    std::vector<Vec2> expected;
};

TEST(LineUtilitySimplify, OpenPolylines) {
    // A point stays only if it lies farther away than the tolerance: a bump of exactly 1 goes, 1.1
    // stays. In the closed case both ends coincide, so distance is taken from that point: {5, 5}
    // is about 7.07 away and stays, then {2, 2.5} lies about 0.35 from the line to {5, 5} and
    // goes.
    const OpenCase cases[] = {
        {"empty", {}, 1.0f, {}},
        {"one point", {{1, 1}}, 1.0f, {{1, 1}}},
        {"two points", {{0, 0}, {5, 0}}, 1.0f, {{0, 0}, {5, 0}}},
        {"collinear run keeps its ends", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0.01f, {{0, 0}, {4, 0}}},
        {"bump within tolerance goes", {{0, 0}, {2, 0.9f}, {4, 0}}, 1.0f, {{0, 0}, {4, 0}}},
        {"bump exactly at tolerance goes", {{0, 0}, {2, 1}, {4, 0}}, 1.0f, {{0, 0}, {4, 0}}},
        {"bump beyond tolerance stays", {{0, 0}, {2, 1.1f}, {4, 0}}, 1.0f, {{0, 0}, {2, 1.1f}, {4, 0}}},
        {"corner stays, its sides collapse",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}},
         0.5f,
         {{0, 0}, {3, 0}, {3, 3}}},
        {"closed input measures from the end point",
         {{0, 0}, {2, 2.5f}, {5, 5}, {0, 0}},
         1.0f,
         {{0, 0}, {5, 5}, {0, 0}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Vec2> out{{99, 99}}; // replaced, not appended to
        LineUtility::Simplify(k.points, k.tolerance, out);
        EXPECT_EQ(out, k.expected);
    }
}

// Walks the square clockwise from the origin. Each side leaves out its end corner, which the next
// side adds as its first point, so no corner is doubled. Side 10 with step 0.5 gives 20 points a
// side, 80 in all. The division truncates, so side should be a multiple of step.
std::vector<Vec2> SampledSquare(float side, float step) {
    std::vector<Vec2> ring;
    const int n = static_cast<int>(side / step);
    for (int i = 0; i < n; ++i) ring.push_back({0, i * step});
    for (int i = 0; i < n; ++i) ring.push_back({i * step, side});
    for (int i = 0; i < n; ++i) ring.push_back({side, side - i * step});
    for (int i = 0; i < n; ++i) ring.push_back({side - i * step, 0});
    return ring;
}

TEST(LineUtilitySimplify, ClosedSampledSquareKeepsItsCorners) {
    const std::vector<Vec2> ring = SampledSquare(10, 0.5f);
    std::vector<Vec2> out;
    LineUtility::SimplifyClosed(ring, 1.0f, out);
    EXPECT_EQ(out, (std::vector<Vec2>{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));

    // The same ring with its first point repeated comes back closed the same way.
    std::vector<Vec2> repeated = ring;
    repeated.push_back(ring.front());
    LineUtility::SimplifyClosed(repeated, 1.0f, out);
    EXPECT_EQ(out, (std::vector<Vec2>{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
}

TEST(LineUtilitySimplify, ClosedRingNeverFallsBelowThreePoints) {
    struct Case {
        const char* name;
        std::vector<Vec2> ring;
    };
    // These rings are flatter than the tolerance of 1, so distance alone would leave fewer than
    // three points.
    const Case cases[] = {
        {"flat diamond", {{0, 0}, {5, 0.2f}, {10, 0}, {5, -0.2f}}},
        {"sliver", {{0, 0}, {3, 0.1f}, {6, 0.1f}, {9, 0.05f}, {12, 0}, {6, -0.1f}}},
        {"all one point", {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Vec2> out;
        LineUtility::SimplifyClosed(k.ring, 1.0f, out);
        // A repeated first point is handed back repeated.
        EXPECT_EQ(out.size(), k.ring.front() == k.ring.back() ? 4u : 3u);
        EXPECT_TRUE(IsOrderedSubset(out, k.ring));
    }
    // Three points or fewer come back as they are.
    const std::vector<Vec2> tri{{0, 0}, {0.1f, 0.1f}, {0.2f, 0}};
    std::vector<Vec2> out;
    LineUtility::SimplifyClosed(tri, 5.0f, out);
    EXPECT_EQ(out, tri);
}

TEST(LineUtilitySimplify, ClosedNoisyRingStaysWithinTolerance) {
    // A wobbly circle sampled densely: every dropped point lies within the
    // tolerance of the simplified ring, and far fewer points remain.
    std::vector<Vec2> ring;
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        const float a = -6.2831853f * static_cast<float>(i) / n; // clockwise
        // The radius stays within 20 ± 1.7: seven broad lobes of 1.5 with a fine ripple of 0.2 on
        // top. The ripple is smaller than the lowest tolerance tried, 0.25.
        const float r = 20.0f + 1.5f * std::sin(7.0f * a) + 0.2f * std::sin(53.0f * a);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (float tolerance : {0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(tolerance);
        std::vector<Vec2> out;
        LineUtility::SimplifyClosed(ring, tolerance, out);
        ASSERT_GE(out.size(), 3u);
        // Fewer than 100 of the 400 points may remain, even at the finest tolerance.
        EXPECT_LT(out.size(), ring.size() / 4);
        EXPECT_TRUE(IsOrderedSubset(out, ring));
        EXPECT_EQ(out.front(), ring.front());
        float worst = 0.0f;
        // Measures all input points, kept ones included, since those lie on the ring and add
        // nothing. The small slack below allows for float rounding.
        for (Vec2 p : ring) worst = std::max(worst, DistanceToRing(p, out));
        EXPECT_LE(worst, tolerance + 1e-4f);
    }
}

} // namespace
