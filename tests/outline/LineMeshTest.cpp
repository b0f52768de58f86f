/*
 * Tests the two generators that build meshes from a polyline: a dotted guide made of separate
 * quads, and a closed ribbon with mitred corners. The dot tests run the component and read the
 * mesh it leaves in the MeshFilter. Most ribbon tests call the static builder directly, which
 * fills a given mesh and reports the texture length. Vertex order, index order and texture
 * coordinates are pinned as well as positions. Further tests cover the release of a replaced mesh,
 * the cap on dots and degenerate input.
 */
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "outline/DotLineGenerator.h"
#include "outline/LineGenerator.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using eng::Vec2;
using eng::Vec3;

namespace {

void ExpectNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class LineMeshTest : public ::testing::Test {
protected:
    // `filter` is pointed at the newest guide, so DotCentre reads the mesh of the last generator
    // made here.
    DotLineGenerator& MakeDots(float radius) {
        eng::GameObject* go = eng::GameObject::Create("guide");
        filter = go->AddComponent<eng::MeshFilter>();
        auto* d = go->AddComponent<DotLineGenerator>();
        d->radius = radius;
        return *d;
    }
    // Centre of dot k, or nothing when it is an all-zero placeholder.
    bool DotCentre(size_t k, Vec2& centre) const {
        // Vertices 0 and 3 of a quad are opposite corners, so their midpoint is the centre. With a
        // radius above zero these corners differ, so a placed dot cannot be mistaken for an empty
        // one. On false, `centre` is left untouched.
        const auto& v = filter->mesh->Vertices();
        bool zero = true;
        for (size_t i = 0; i < 4; ++i) zero = zero && v[4 * k + i] == Vec3{};
        if (zero) return false;
        centre = {(v[4 * k].x + v[4 * k + 3].x) / 2, (v[4 * k].y + v[4 * k + 3].y) / 2};
        return true;
    }
    eng::Engine engine;
    eng::MeshFilter* filter = nullptr;
};

struct DotCase {
    const char* name;
    std::vector<Vec2> points;
    int count;
    float spacing;
    std::vector<Vec2> centres; // the placed dots; the rest of `count` must be empty
};

// Dot k sits (k + 1) * spacing along the polyline, measured round corners. If the end comes before
// the next step, a dot goes on the end point and the remaining ones stay empty. The path (0, 0),
// (3, 0), (3, 4) is 7 long: spacing 2 gives dots at 2, 4 and 6, and a fourth dot goes on the end
// at 7. With a count of 3 the end gets none.
TEST_F(LineMeshTest, DotsSitAtEvenArcLengthSteps) {
    const DotCase cases[] = {
        {"stroke spacing, last dot on the end",
         {{0, 0}, {20, 0}},
         3,
         20.0f / 3.0f,
         {{6.6667f, 0}, {13.3333f, 0}, {20, 0}}},
        {"round a corner, end reached before count", {{0, 0}, {3, 0}, {3, 4}}, 4, 2, {{2, 0}, {3, 1}, {3, 3}, {3, 4}}},
        {"count reached, the end is not placed", {{0, 0}, {3, 0}, {3, 4}}, 3, 2, {{2, 0}, {3, 1}, {3, 3}}},
        {"short polyline leaves empty dots", {{0, 0}, {3, 0}}, 5, 2, {{2, 0}, {3, 0}}},
        {"a step skips whole short segments", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 6}}, 2, 4, {{2, 2}, {2, 6}}},
        {"repeated points are crossed", {{0, 0}, {0, 0}, {0, 5}}, 2, 2.5f, {{0, 2.5f}, {0, 5}}},
        {"no dot on the first point", {{1, 1}, {1, 2}}, 1, 0.25f, {{1, 1.25f}}},
        // The float walk cannot advance on a segment of 2^30 spacings: once `count`
        // dots are placed the generator stops (it once looped forever here).
        {"a segment of a billion spacings", {{0, 0}, {1e9f, 0}}, 3, 1, {{1, 0}, {2, 0}, {3, 0}}},
        // Below and left of the origin: the empty dots' zeros reach into the bounds.
        {"empty dots away from the origin", {{-10, -10}, {-7, -10}}, 4, 2, {{-8, -10}, {-7, -10}}},
        {"no dots", {{0, 0}, {5, 0}}, 0, 2, {}},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        DotLineGenerator& gen = MakeDots(0.5f);
        gen.Generate(c.points, c.count, c.spacing);
        ASSERT_TRUE(filter->mesh);
        const eng::Mesh& mesh = *filter->mesh;
        const size_t n = static_cast<size_t>(c.count);
        // The mesh is sized by the requested count and not by the dots placed, so empty dots keep
        // their vertices and indices.
        ASSERT_EQ(mesh.VertexCount(), 4 * n);
        ASSERT_EQ(mesh.UVs().size(), 4 * n);
        ASSERT_EQ(mesh.IndexCount(), 6 * n);
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const uint32_t b = static_cast<uint32_t>(4 * k);
            // Two triangles that share the edge between vertices 1 and 2, numbered from the dot's
            // first vertex.
            const std::vector<uint32_t> want = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            EXPECT_EQ(std::vector<uint32_t>(mesh.Indices().begin() + static_cast<long>(6 * k),
                                            mesh.Indices().begin() + static_cast<long>(6 * k + 6)),
                      want);
            Vec2 centre;
            const bool placed = DotCentre(k, centre);
            // Placed dots come first without gaps, and the empty ones follow.
            ASSERT_EQ(placed, k < c.centres.size());
            if (!placed) {
                for (size_t i = 0; i < 4; ++i) EXPECT_EQ(mesh.UVs()[4 * k + i], Vec2{});
                continue;
            }
            EXPECT_NEAR(centre.x, c.centres[k].x, 1e-4f);
            EXPECT_NEAR(centre.y, c.centres[k].y, 1e-4f);
        }
        // The bounds are the ones the mesh itself would find over the vertices.
        eng::Mesh same;
        same.SetVertices(std::span<const Vec3>(mesh.Vertices()));
        same.RecalculateBounds();
        EXPECT_EQ(mesh.BoundsMin(), same.BoundsMin());
        EXPECT_EQ(mesh.BoundsMax(), same.BoundsMax());
    }
}

TEST_F(LineMeshTest, DotCountIsCapped) {
    DotLineGenerator& gen = MakeDots(0.5f);
    // Capturing starts just before Generate, so the single line expected below comes from the cap.
    eng::LogCapture captured;
    gen.Generate(std::vector<Vec2>{{0, 0}, {1e7f, 0}}, 5000000, 2.0f);
    EXPECT_EQ(filter->mesh->VertexCount(), 4u * DotLineGenerator::kMaxDots);
    Vec2 last;
    ASSERT_TRUE(DotCentre(DotLineGenerator::kMaxDots - 1, last));
    // The cap cuts off the far dots and keeps the spacing: dot 10000 at spacing 2 lies at x =
    // 20000. The looser tolerance leaves room for float rounding over that distance.
    EXPECT_NEAR(last.x, 2.0f * DotLineGenerator::kMaxDots, 1e-2f);
    ASSERT_EQ(captured.Lines().size(), 1u);
    EXPECT_NE(captured.Lines()[0].find("5000000 dots capped at 10000"), std::string::npos) << captured.Lines()[0];
}

TEST_F(LineMeshTest, DotQuadLayout) {
    DotLineGenerator& gen = MakeDots(2.0f);
    // The first centre is at x = 6.6667, so with radius 2 the quad spans 4.6667 to 8.6667 in x and
    // -2 to 2 in y. The order is bottom left, top left, bottom right, top right, and the texture
    // coordinates follow it.
    gen.Generate(std::vector<Vec2>{{0, 0}, {20, 0}}, 3, 20.0f / 3.0f);
    const eng::Mesh& mesh = *filter->mesh;
    ExpectNear(mesh.Vertices()[0], {4.6667f, -2, 0});
    ExpectNear(mesh.Vertices()[1], {4.6667f, 2, 0});
    ExpectNear(mesh.Vertices()[2], {8.6667f, -2, 0});
    ExpectNear(mesh.Vertices()[3], {8.6667f, 2, 0});
    const std::vector<Vec2> uv(mesh.UVs().begin(), mesh.UVs().begin() + 4);
    EXPECT_EQ(uv, (std::vector<Vec2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(LineMeshTest, AReplacedMeshIsReleased) {
    DotLineGenerator& gen = MakeDots(1.0f);
    const std::vector<Vec2> pts = {{0, 0}, {10, 0}};
    gen.Generate(pts, 2, 5);
    // A weak pointer does not keep the mesh alive. It expires only if Generate stores a new mesh
    // and no other owner holds the old one.
    std::weak_ptr<eng::Mesh> first = filter->mesh;
    gen.Generate(pts, 3, 10.0f / 3.0f);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(filter->mesh->VertexCount(), 12u);

    eng::GameObject* go = eng::GameObject::Create("ribbon");
    auto* ribbonFilter = go->AddComponent<eng::MeshFilter>();
    auto* line = go->AddComponent<LineGenerator>();
    line->points = {{0, 0}, {10, 0}, {10, 10}};
    line->Generate();
    std::weak_ptr<eng::Mesh> ribbon = ribbonFilter->mesh;
    // The points are unchanged, yet the second call must still replace the mesh.
    line->Generate();
    EXPECT_TRUE(ribbon.expired());
    EXPECT_TRUE(ribbonFilter->mesh);
}

// The ribbon closes on itself: four points give five vertex pairs and four segments of six
// indices. Even vertices lie on the right of the direction of travel with v = 0, odd ones on the
// left with v = 1. The square runs counterclockwise, so right is outside: the corner (0, 0) has
// its pair at (-1, -1) and (1, 1).
TEST(LineGenerator, SquareRibbonWithMitredCorners) {
    eng::Mesh mesh;
    float total = 0;
    const std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(&LineGenerator::CreateLineMeshFromPoints(mesh, square, 1.0f, total), &mesh);
    EXPECT_FLOAT_EQ(total, 40.0f);
    ASSERT_EQ(mesh.VertexCount(), 10u);
    ASSERT_EQ(mesh.IndexCount(), 24u);
    const auto& v = mesh.Vertices();
    const auto& uv = mesh.UVs();
    ExpectNear(v[0], {-1, -1, 0});
    ExpectNear(v[1], {1, 1, 0});
    ExpectNear(v[2], {11, -1, 0});
    ExpectNear(v[3], {9, 1, 0});
    ExpectNear(v[4], {11, 11, 0});
    ExpectNear(v[7], {1, 9, 0});
    // The closing pair repeats the positions of the first but has u = 40 instead of 0. If the last
    // segment went back to the first pair, the texture would run from 30 back to 0 along it.
    EXPECT_EQ(v[8], v[0]);
    EXPECT_EQ(v[9], v[1]);
    EXPECT_EQ(uv[2], Vec2(10, 0));
    EXPECT_EQ(uv[3], Vec2(10, 1));
    EXPECT_EQ(uv[6], Vec2(30, 0));
    EXPECT_EQ(uv[8], Vec2(40, 0));
    EXPECT_EQ(uv[9], Vec2(40, 1));
    // The last segment closes through the repeated pair.
    const std::vector<uint32_t> last(mesh.Indices().end() - 6, mesh.Indices().end());
    EXPECT_EQ(last, (std::vector<uint32_t>{6, 7, 8, 8, 7, 9}));
    const std::vector<uint32_t> first(mesh.Indices().begin(), mesh.Indices().begin() + 6);
    EXPECT_EQ(first, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

// `length` is the true perimeter including the closing side, `whole` the texture length it is
// rounded to.
struct RoundCase {
    const char* name;
    std::vector<Vec2> points;
    float length;
    float whole;
};

TEST(LineGenerator, TextureLengthRoundsToAWholeNumberHalfToEven) {
    // The first three perimeters are exact halves that floats hold without error, so they are real
    // ties. Going to the even neighbour gives 10, 12 and 12, where rounding halves up would give
    // 11, 12 and 13.
    const RoundCase cases[] = {
        {"triangle 10.5 goes down to 10", {{0, 0}, {2.625f, 0}, {2.625f, 3.5f}}, 10.5f, 10},
        {"11.5 goes up to 12", {{0, 0}, {3, 0}, {3, 2.75f}, {0, 2.75f}}, 11.5f, 12},
        {"12.5 goes down to 12", {{0, 0}, {3, 0}, {3, 3.25f}, {0, 3.25f}}, 12.5f, 12},
        {"10.4 goes to 10", {{0, 0}, {3, 0}, {3, 2.2f}, {0, 2.2f}}, 10.4f, 10},
        {"10.6 goes to 11", {{0, 0}, {3, 0}, {3, 2.3f}, {0, 2.3f}}, 10.6f, 11},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Mesh mesh;
        float total = 0;
        LineGenerator::CreateLineMeshFromPoints(mesh, c.points, 1.0f, total);
        EXPECT_NEAR(total, c.whole, 1e-4f);
        // All u values are stretched by this factor, so the texture still runs evenly along the
        // ribbon and ends on a whole number.
        const float s = c.whole / c.length;
        const size_t n = c.points.size();
        float along = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) along += (c.points[i] - c.points[i - 1]).Magnitude();
            EXPECT_NEAR(mesh.UVs()[2 * i].x, s * along, 1e-4f) << i;
            EXPECT_EQ(mesh.UVs()[2 * i].y, 0.0f);
            EXPECT_EQ(mesh.UVs()[2 * i + 1].y, 1.0f);
        }
        // The loop leaves out the closing side, so the repeated pair is checked here, exactly
        // against the returned length.
        EXPECT_EQ(mesh.UVs()[2 * n].x, total);
        EXPECT_EQ(mesh.UVs()[2 * n + 1].x, total);
    }
    // The triangle of the half-to-even case, point by point.
    eng::Mesh tri;
    float total = 0;
    LineGenerator::CreateLineMeshFromPoints(tri, std::vector<Vec2>{{0, 0}, {2.625f, 0}, {2.625f, 3.5f}}, 1.0f, total);
    // The sides are 2.625, 3.5 and 4.375, together 10.5, and the factor is 10 / 10.5. The second
    // point gets 2.625 * 10 / 10.5 = 2.5, the third 6.125 * 10 / 10.5 = 5.8333.
    EXPECT_NEAR(tri.UVs()[2].x, 2.5f, 1e-5f);
    EXPECT_NEAR(tri.UVs()[4].x, 5.8333f, 1e-4f);
}

TEST(LineGenerator, MitreKeepsTheEdgesParallelAtAnyAngle) {
    // Each edge runs `width` from the centre line on both segments of a join.
    const float angles[] = {30.0f, 60.0f, 90.0f, 135.0f, 170.0f};
    // The angle is the turn at (10, 0), with 0 as straight on. At 170 degrees the corner lies 0.5
    // / cos(85 degrees), about 5.7, from the centre line, so a limit on the mitre length would
    // fail here.
    for (float deg : angles) {
        SCOPED_TRACE(deg);
        const float a = deg * 3.14159265f / 180.0f;
        const std::vector<Vec2> pts = {{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}};
        eng::Mesh mesh;
        float total = 0;
        LineGenerator::CreateLineMeshFromPoints(mesh, pts, 0.5f, total);
        const Vec3 right = mesh.Vertices()[2], left = mesh.Vertices()[3];
        // Distance to the incoming line y = 0 and to the outgoing line through (10, 0).
        const Vec2 dir{std::cos(a), std::sin(a)};
        // `dir` has length 1, so the cross product is the distance to the outgoing line.
        auto toOut = [&](Vec3 p) { return std::fabs(Vec2::Cross(dir, Vec2{p.x - 10, p.y})); };
        EXPECT_NEAR(std::fabs(right.y), 0.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(left.y), 0.5f, 1e-4f);
        EXPECT_NEAR(toOut(right), 0.5f, 1e-4f);
        EXPECT_NEAR(toOut(left), 0.5f, 1e-4f);
        EXPECT_LT(right.y, 0.0f); // right of travel along +x
    }
}

TEST_F(LineMeshTest, GenerateBuildsARibbonFourUnitsWide) {
    eng::GameObject* go = eng::GameObject::Create("ribbon");
    auto* f = go->AddComponent<eng::MeshFilter>();
    auto* line = go->AddComponent<LineGenerator>();
    line->points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    line->Generate();
    ASSERT_TRUE(f->mesh);
    // The component passes 2 as the distance from the centre line to each edge, which makes the
    // ribbon 4 wide: the corner (0, 0) goes to (-2, -2) and (2, 2).
    ExpectNear(f->mesh->Vertices()[0], {-2, -2, 0});
    ExpectNear(f->mesh->Vertices()[1], {2, 2, 0});
    ExpectNear(f->mesh->Vertices()[2], {12, -2, 0});
}

TEST(LineGenerator, PointsOutsideTheLimitsStayFinite) {
    // A repeated point gives a segment without a direction, and a full turn back has no finite
    // mitre. The second shape has both, since its closing side runs from (0, 0) to (0, 0).
    const std::vector<std::vector<Vec2>> shapes = {
        {{0, 0}, {5, 0}, {5, 0}, {5, 5}}, // a repeated point
        {{0, 0}, {5, 0}, {0, 0}},         // a full turn back
    };
    for (const auto& pts : shapes) {
        eng::Mesh mesh;
        float total = 0;
        LineGenerator::CreateLineMeshFromPoints(mesh, pts, 1.0f, total);
        for (const Vec3& v : mesh.Vertices()) {
            // Only finiteness is required, as no particular shape is promised for such input.
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        }
    }
}

} // namespace
