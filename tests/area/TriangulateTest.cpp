#include "area/Triangulate.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using eng::Vec2;

namespace {

struct Case {
    const char* name;
    std::vector<Vec2> ring;
    std::vector<int32_t> expected;
};

std::vector<Vec2> Reversed(std::vector<Vec2> v) { return {v.rbegin(), v.rend()}; }

const std::vector<Vec2> kSquare{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const std::vector<Vec2> kL{{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};

TEST(Triangulate, ExecuteTable) {
    const Case cases[] = {
        {"square", kSquare, {0, 1, 2, 0, 2, 3}},
        {"L", kL, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}},
        {"three clockwise", {{0, 0}, {0, 1}, {1, 0}}, {0, 1, 2}},
        {"three counter-clockwise", {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}},
        {"three collinear", {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}},
        {"none", {}, {}},
        {"one", {{3, 3}}, {}},
        {"two", {{0, 0}, {1, 1}}, {}},
        {"counter-clockwise convex gives nothing", Reversed(kSquare), {}},
        {"reversed L gives its notch", Reversed(kL), {1, 2, 3}},
        {"collinear corner is an ear", {{0, 0}, {0, 1}, {0, 2}, {1, 1}}, {0, 1, 2, 0, 2, 3}},
        // Point 3 lies on the diagonal 0-2 of the first candidate: it must not block it.
        {"point on an edge does not block", {{0, 0}, {0, 2}, {2, 2}, {1, 1}}, {0, 1, 2, 0, 2, 3}},
        // A notch vertex strictly inside the first candidate does block it; the
        // window slides on and never steps back to corner 0.
        {"point inside blocks", {{0, 0}, {0, 4}, {4, 4}, {1, 2}}, {1, 2, 3, 1, 3, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<int32_t> out;
        Triangulate::Execute(k.ring, out);
        EXPECT_EQ(out, k.expected);
    }
}

TEST(Triangulate, AppendsWithoutOffsetting) {
    std::vector<int32_t> out{7, 8, 9};
    Triangulate::Execute(kSquare, out);
    EXPECT_EQ(out, (std::vector<int32_t>{7, 8, 9, 0, 1, 2, 0, 2, 3}));
    Triangulate::Execute(std::vector<Vec2>{{0, 0}}, out);
    EXPECT_EQ(out.size(), 9u);
}

float SignedArea(const std::vector<Vec2>& ring) {
    float a = 0;
    for (size_t i = 0; i < ring.size(); ++i) a += Vec2::Cross(ring[i], ring[(i + 1) % ring.size()]);
    return 0.5f * a;
}

TEST(Triangulate, ClockwiseRingsGiveNMinusTwoClockwiseTrianglesCoveringTheArea) {
    // A star with alternating radii is concave at every other corner.
    for (int n : {5, 12, 40}) {
        SCOPED_TRACE(n);
        std::vector<Vec2> ring;
        for (int i = 0; i < n; ++i) {
            const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            const float r = (i % 2 == 0) ? 10.0f : 6.0f;
            ring.push_back({r * std::cos(a), r * std::sin(a)});
        }
        ASSERT_LT(SignedArea(ring), 0.0f);
        std::vector<int32_t> out;
        Triangulate::Execute(ring, out);
        ASSERT_EQ(out.size(), static_cast<size_t>(3 * (n - 2)));
        float area = 0;
        for (size_t t = 0; t < out.size(); t += 3) {
            const Vec2 A = ring[static_cast<size_t>(out[t])], B = ring[static_cast<size_t>(out[t + 1])],
                       C = ring[static_cast<size_t>(out[t + 2])];
            EXPECT_TRUE(Triangulate::TriangleIsClockwise(A, B, C));
            area += -0.5f * Vec2::Cross(B - A, C - A);
        }
        EXPECT_NEAR(area, -SignedArea(ring), 1e-3f * std::fabs(SignedArea(ring)));
    }
}

TEST(Triangulate, TriangleIsClockwise) {
    struct Turn {
        Vec2 a, b, c;
        bool clockwise;
    };
    const Turn turns[] = {
        {{0, 0}, {0, 1}, {1, 0}, true},
        {{0, 0}, {1, 0}, {0, 1}, false},
        {{0, 0}, {1, 1}, {2, 2}, true}, // collinear counts as clockwise
        {{0, 0}, {0, 0}, {0, 0}, true},
    };
    for (const auto& t : turns) EXPECT_EQ(Triangulate::TriangleIsClockwise(t.a, t.b, t.c), t.clockwise);
}

TEST(Triangulate, TriangleContainsPointIsStrictAndWindingFree) {
    const Vec2 A{0, 0}, B{0, 4}, C{4, 0};
    struct Probe {
        const char* name;
        Vec2 p;
        bool inside;
    };
    const Probe probes[] = {
        {"inside", {1, 1}, true},
        {"outside", {3, 3}, false},
        {"on edge AB", {0, 2}, false},
        {"on edge BC", {2, 2}, false},
        {"on a corner", {4, 0}, false},
        {"beyond a corner along an edge", {0, 5}, false},
    };
    for (const auto& k : probes) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Triangulate::TriangleContainsPoint(A, B, C, k.p), k.inside);
        EXPECT_EQ(Triangulate::TriangleContainsPoint(A, C, B, k.p), k.inside);
    }
}

} // namespace
