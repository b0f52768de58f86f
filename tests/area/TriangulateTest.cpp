#include "area/Triangulate.h"
#include "tests/area/TriangulateReference.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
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
        {"inside", {1, 1}, true},      {"outside", {3, 3}, false},     {"on edge AB", {0, 2}, false},
        {"on edge BC", {2, 2}, false}, {"on a corner", {4, 0}, false}, {"beyond a corner along an edge", {0, 5}, false},
    };
    for (const auto& k : probes) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Triangulate::TriangleContainsPoint(A, B, C, k.p), k.inside);
        EXPECT_EQ(Triangulate::TriangleContainsPoint(A, C, B, k.p), k.inside);
    }
}

// Large rings go through a point grid; the triangles must not change. The
// rings cover what level outlines look like (smooth, noisy, spiky) and what
// breaks spatial lookups: collinear runs, repeated points, points on a
// lattice that land on cell borders, wrong winding, self-crossing scatter,
// very flat bounds and huge or tiny coordinates.
// Triangulates with each lane width the processor offers (eight points
// tested at a time, and four); both must give the same triangles.
std::vector<int32_t> ExecuteEachWay(const std::vector<Vec2>& ring) {
    std::vector<int32_t> four;
    Triangulate::UseWideLanes(false);
    Triangulate::Execute(ring, four);
    if (Triangulate::UseWideLanes(true)) {
        std::vector<int32_t> eight;
        Triangulate::Execute(ring, eight);
        EXPECT_EQ(eight, four) << "eight lanes and four differ";
    }
    return four;
}

TEST(Triangulate, LargeRingsGiveTheSameTrianglesAsAWholeScan) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto polar = [](int n, auto radius) {
        std::vector<Vec2> ring;
        for (int i = 0; i < n; ++i) {
            const double a = -2.0 * M_PI * i / n;
            const double r = radius(i);
            ring.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
        }
        return ring;
    };
    struct Ring {
        std::string name;
        std::vector<Vec2> points;
    };
    std::vector<Ring> rings;
    for (int n : {40, 41, 64, 150, 300, 399, 400, 700}) {
        const std::string k = std::to_string(n);
        rings.push_back({"circle " + k, polar(n, [](int) { return 40.0; })});
        rings.push_back({"star " + k, polar(n, [](int i) { return i % 2 ? 18.0 : 40.0; })});
        rings.push_back({"noisy " + k, polar(n, [&](int) { return 40.0 * (0.8 + 0.4 * unit(random)); })});
        rings.push_back({"spiky " + k, polar(n, [&](int i) { return i % 7 == 0 ? 80.0 : 10.0 + unit(random); })});
        std::vector<Vec2> lattice = polar(n, [&](int) { return 30.0 + 10.0 * unit(random); });
        for (Vec2& p : lattice) p = {std::round(p.x / 4) * 4, std::round(p.y / 4) * 4};
        rings.push_back({"lattice " + k, lattice});
        std::vector<Vec2> scatter;
        for (int i = 0; i < n; ++i) scatter.push_back({unit(random) * 100, unit(random) * 100});
        rings.push_back({"scatter " + k, scatter});
        rings.push_back({"counter-clockwise " + k, Reversed(polar(n, [&](int i) { return i % 3 ? 30.0 : 40.0; }))});
        std::vector<Vec2> flat = polar(n, [&](int) { return 40.0 * (0.9 + 0.2 * unit(random)); });
        for (Vec2& p : flat) p.y *= 1e-4f;
        rings.push_back({"flat " + k, flat});
        std::vector<Vec2> huge = polar(n, [&](int i) { return i % 2 ? 3e30 : 6e30; });
        rings.push_back({"huge " + k, huge});
        std::vector<Vec2> tiny = polar(n, [&](int i) { return (i % 2 ? 3.0 : 6.0) * 1e-30; });
        rings.push_back({"tiny " + k, tiny});
        // So small that the number of buckets over the width is past the float range.
        rings.push_back({"subnormal " + k, polar(n, [](int i) { return (i % 2 ? 1.0 : 2.0) * 1e-38; })});
    }
    // A rectangle traced with collinear runs along its sides and doubled corners.
    std::vector<Vec2> box;
    for (int i = 0; i <= 20; ++i) box.push_back({0, static_cast<float>(i)});
    box.push_back({0, 20});
    for (int i = 1; i <= 30; ++i) box.push_back({static_cast<float>(i), 20});
    for (int i = 19; i >= 0; --i) box.push_back({30, static_cast<float>(i)});
    box.push_back({30, 0});
    for (int i = 29; i >= 1; --i) box.push_back({static_cast<float>(i), 0});
    rings.push_back({"box with collinear runs", box});
    // A vertical line: no width for a grid at all.
    std::vector<Vec2> line;
    for (int i = 0; i < 60; ++i) line.push_back({5, static_cast<float>(i % 30)});
    rings.push_back({"line", line});
    std::vector<Vec2> nonFinite = polar(80, [](int) { return 10.0; });
    nonFinite[17] = {NAN, 1};
    nonFinite[33] = {INFINITY, 0};
    rings.push_back({"not finite", nonFinite});

    for (const Ring& r : rings) {
        SCOPED_TRACE(r.name);
        const std::vector<int32_t> out = ExecuteEachWay(r.points);
        EXPECT_EQ(out, ReferenceTriangulation(r.points));
        // What completed within the old bound of 7n examined triples is unchanged.
        const std::vector<int32_t> guarded = ReferenceTriangulation(r.points, true);
        if (guarded.size() == 3 * (r.points.size() - 2)) {
            EXPECT_EQ(out, guarded);
        }
    }
    // The families meant to succeed do succeed, so the comparison is not of
    // two empty lists.
    for (const char* name : {"circle 700", "star 300", "noisy 700", "box with collinear runs"}) {
        const auto it = std::find_if(rings.begin(), rings.end(), [&](const Ring& r) { return r.name == name; });
        ASSERT_NE(it, rings.end());
        std::vector<int32_t> out;
        Triangulate::Execute(it->points, out);
        EXPECT_EQ(out.size(), 3 * (it->points.size() - 2)) << name;
    }
}

// A band wound outward along a spiral and back: every corner of the inner
// side is reflex, so the window slides a long way between ears.
std::vector<Vec2> Spiral(int n, float turns) {
    const int m = n / 2;
    std::vector<Vec2> ring;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < m; ++k) {
            const int i = side == 0 ? k : m - 1 - k;
            const double t = turns * i / (m - 1);
            const double a = -2.0 * M_PI * t;
            const double r = 10.0 + 8.0 * t - (side == 0 ? 0.0 : 4.0);
            ring.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
        }
    return ring;
}

TEST(Triangulate, SimpleClockwiseSpiralsComplete) {
    for (int n : {100, 200, 500, 1000, 2000}) {
        SCOPED_TRACE(n);
        const std::vector<Vec2> ring = Spiral(n, n < 500 ? 2.5f : 5.0f);
        ASSERT_LT(SignedArea(ring), 0.0f);
        const std::vector<int32_t> out = ExecuteEachWay(ring);
        ASSERT_EQ(out.size(), 3 * (ring.size() - 2));
        double area = 0;
        for (size_t t = 0; t < out.size(); t += 3) {
            const Vec2 A = ring[static_cast<size_t>(out[t])], B = ring[static_cast<size_t>(out[t + 1])],
                       C = ring[static_cast<size_t>(out[t + 2])];
            area += -0.5 * Vec2::Cross(B - A, C - A);
        }
        EXPECT_NEAR(area, -SignedArea(ring), 1e-4 * std::fabs(SignedArea(ring)));
        if (n <= 500) {
            EXPECT_EQ(out, ReferenceTriangulation(ring));
        }
    }
}

// Thin slivers with coordinates spread over four decades and points nearly
// on top of each other: the float test says "inside" for points well away
// from such an ear, so skipping a box must never rest on the ear's bounds.
TEST(Triangulate, SliversGiveTheSameTrianglesAsAWholeScan) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int completed = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int n = 210 + static_cast<int>(unit(random) * 200); // boxed once doubled below
        std::vector<Vec2> ring;
        const float slope = 0.1f + 10.0f * unit(random);
        for (int i = 0; i < n; ++i) {
            // Along one line from about 36 to 3.6e5, with tiny offsets across it.
            const float x = 36.0f * std::pow(10.0f, 4.0f * static_cast<float>(i) / static_cast<float>(n));
            const float across = (unit(random) - 0.5f) * (round % 3 == 0 ? 1e-3f : 1.0f);
            ring.push_back({x, slope * x + across});
            if (i % 5 == 0) ring.push_back({std::nextafter(x, 1e9f), slope * x + across});
        }
        for (int i = n - 1; i >= 0; --i) {
            const float x = 36.0f * std::pow(10.0f, 4.0f * static_cast<float>(i) / static_cast<float>(n));
            ring.push_back({x, slope * x - 0.5f - unit(random)});
        }
        const std::vector<int32_t> out = ExecuteEachWay(ring);
        EXPECT_EQ(out, ReferenceTriangulation(ring));
        completed += out.size() == 3 * (ring.size() - 2);
    }
    EXPECT_GT(completed, 0);
}

// A long straight run along an axis or a little off it, its points spread
// over four decades, a float step or two off the line and some doubled,
// closed by an arc: the ears along the run are slivers, and the float test
// calls points far along the run inside them.
TEST(Triangulate, SliversAlongAnAxisGiveTheSameTrianglesAsAWholeScan) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> steps(-2, 2);
    int completed = 0, rings = 0;
    for (int n : {170, 260, 390, 640})
        for (float tilt : {0.0f, 1e-6f, 1e-3f, 2e-2f})
            for (float at : {9.943f, -1234.5f})
                for (bool vertical : {true, false}) {
                    SCOPED_TRACE(testing::Message() << n << " points, tilt " << tilt << ", at " << at
                                                    << (vertical ? ", vertical" : ", horizontal"));
                    std::vector<Vec2> ring;
                    const int run = n / 2;
                    // Down the run, then round an arc on its left back to the top.
                    for (int i = 0; i < run; ++i) {
                        const float y = 36.0f * std::pow(10.0f, 4.0f * static_cast<float>(run - 1 - i) / (run - 1));
                        float x = at + tilt * y;
                        for (int k = steps(random); k != 0; k += k > 0 ? -1 : 1)
                            x = std::nextafter(x, k > 0 ? 1e9f : -1e9f);
                        ring.push_back({x, y});
                        if (i % 7 == 3) ring.push_back({x, std::nextafter(y, 1e9f)});
                    }
                    const double r = (3.6e5 - 36) / 2, cy = (3.6e5 + 36) / 2;
                    for (int i = 1; i < n - run; ++i) {
                        const double a = -M_PI / 2 - M_PI * i / (n - run);
                        ring.push_back({static_cast<float>(at + tilt * 36.0 + r * std::cos(a)),
                                        static_cast<float>(cy + r * std::sin(a))});
                    }
                    if (!vertical) {
                        // Mirrored across the diagonal, walked the other way to stay clockwise.
                        for (Vec2& p : ring) p = {p.y, p.x};
                        ring = Reversed(ring);
                    }
                    ASSERT_LT(SignedArea(ring), 0.0f);
                    const std::vector<int32_t> out = ExecuteEachWay(ring);
                    EXPECT_EQ(out, ReferenceTriangulation(ring));
                    completed += out.size() == 3 * (ring.size() - 2);
                    ++rings;
                }
    EXPECT_GT(completed, rings / 2);
}

} // namespace
