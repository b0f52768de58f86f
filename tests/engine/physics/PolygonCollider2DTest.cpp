/*
 * Builds polygon colliders from lists of paths and checks point overlap and closest-point queries
 * on them. The fixture owns an engine and a helper that creates an object, sizes the collider's
 * path list and fills it. The tests then query points inside, outside and on the border, for
 * convex, concave, multiple, moved and degenerate shapes, and finish with path indices that are
 * out of range.
 */
#include "engine/core/Log.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/scene/Engine.h"
#include <gtest/gtest.h>
#include <vector>

using namespace eng;

namespace {

// Paths do not repeat their first point: the edge from {10, 0} back to {0, 0} is implied.
const std::vector<Vec2> kSquare{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
// An L: the notch is the square (5..10, 5..10).
const std::vector<Vec2> kL{{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}};

class ColliderTest : public ::testing::Test {
protected:
    PolygonCollider2D* Make(std::vector<std::vector<Vec2>> paths) {
        auto* c = GameObject::Create("collider")->AddComponent<PolygonCollider2D>();
        // The count has to be set before the paths, because SetPath ignores an index at or beyond
        // it.
        c->SetPathCount(static_cast<int>(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i) c->SetPath(static_cast<int>(i), paths[i]);
        return c;
    }
    Engine engine;
};

void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

struct ClosestCase {
    const char* name;
    Vec2 query;
    Vec2 expected;
};

TEST_F(ColliderTest, ClosestPointOnOnePath) {
    // A point inside or on the border comes back unchanged, and one outside moves to the nearest
    // border point. The query {5, -2} lands on the implied edge from the last corner to the first.
    const ClosestCase cases[] = {
        {"inside stays", {5, 5}, {5, 5}},
        {"on an edge stays", {0, 5}, {0, 5}},
        {"on a corner stays", {10, 10}, {10, 10}},
        {"left snaps to the edge", {-3, 5}, {0, 5}},
        {"below snaps to the edge", {5, -2}, {5, 0}},
        {"beyond a corner snaps to it", {13, 14}, {10, 10}},
        {"closing edge is part of the ring", {11, 4}, {10, 4}},
    };
    PolygonCollider2D* c = Make({kSquare});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectNear(c->ClosestPoint(k.query), k.expected);
    }
}

TEST_F(ColliderTest, ConcaveNotchIsOutside) {
    PolygonCollider2D* c = Make({kL});
    EXPECT_TRUE(c->OverlapPoint({2, 8}));
    EXPECT_TRUE(c->OverlapPoint({8, 2}));
    EXPECT_FALSE(c->OverlapPoint({8, 8}));
    // From inside the notch the nearest border is one of its two inner edges.
    ExpectNear(c->ClosestPoint({8, 6}), {8, 5});
    // {6, 9} is 1 away from the upright inner edge at x = 5 and 4 above the level one at y = 5, so
    // only x changes.
    ExpectNear(c->ClosestPoint({6, 9}), {5, 9});
}

TEST_F(ColliderTest, WindingDoesNotMatter) {
    // Reverse iterators give the same corners in the opposite order.
    std::vector<Vec2> ccw(kSquare.rbegin(), kSquare.rend());
    PolygonCollider2D* c = Make({ccw});
    EXPECT_TRUE(c->OverlapPoint({5, 5}));
    ExpectNear(c->ClosestPoint({5, 5}), {5, 5});
    ExpectNear(c->ClosestPoint({-1, 5}), {0, 5});
}

TEST_F(ColliderTest, SeveralPathsAreIndependent) {
    const std::vector<Vec2> far{{20, 0}, {20, 10}, {30, 10}, {30, 0}};
    const std::vector<Vec2> inner{{2, 2}, {2, 4}, {4, 4}, {4, 2}};
    PolygonCollider2D* c = Make({kSquare, far, inner});
    EXPECT_EQ(c->pathCount(), 3);
    EXPECT_EQ(c->GetTotalPointCount(), 12);
    // Nearer the second path than the first.
    ExpectNear(c->ClosestPoint({18, 5}), {20, 5});
    // {12, 5} is 2 from the first square and 8 from the second; {18, 5} above is the mirror case.
    ExpectNear(c->ClosestPoint({12, 5}), {10, 5});
    // Inside the second path; a path within another cuts no hole.
    ExpectNear(c->ClosestPoint({25, 5}), {25, 5});
    // {3, 3} lies in both the outer and the inner path. Counting edge crossings over all paths
    // together would call it outside, so each path has to be tested by itself.
    EXPECT_TRUE(c->OverlapPoint({3, 3}));
    ExpectNear(c->ClosestPoint({3, 3}), {3, 3});
    EXPECT_FALSE(c->OverlapPoint({15, 5}));
}

TEST_F(ColliderTest, QueriesAreInWorldSpace) {
    PolygonCollider2D* c = Make({kSquare});
    // The object moves after its paths were set. The paths stay in local space, so world {105, 55}
    // is local {5, 5}, the middle of the square.
    c->transform().localPosition = {100, 50, 0};
    EXPECT_TRUE(c->OverlapPoint({105, 55}));
    EXPECT_FALSE(c->OverlapPoint({5, 5}));
    ExpectNear(c->ClosestPoint({95, 55}), {100, 55});
}

TEST_F(ColliderTest, DegeneratePaths) {
    PolygonCollider2D* none = Make({});
    // Without any path there is nothing to snap to, and the query point itself comes back.
    ExpectNear(none->ClosestPoint({3, 4}), {3, 4});
    EXPECT_FALSE(none->OverlapPoint({3, 4}));

    PolygonCollider2D* dot = Make({{{1, 1}}});
    ExpectNear(dot->ClosestPoint({4, 5}), {1, 1});
    // A path without area contains nothing, not even its own point, but closest-point queries
    // still snap to it.
    EXPECT_FALSE(dot->OverlapPoint({1, 1}));

    PolygonCollider2D* line = Make({{{0, 0}, {10, 0}}});
    ExpectNear(line->ClosestPoint({4, 3}), {4, 0});
    EXPECT_FALSE(line->OverlapPoint({4, 0.5f}));
}

TEST_F(ColliderTest, PathIndicesOutOfRangeAreLoggedAndIgnored) {
    PolygonCollider2D* c = Make({kSquare});
    LogCapture log;
    // With one path, index 1 is the first one past the end; -1 covers the other side.
    c->SetPath(1, kL);
    c->SetPath(-1, kL);
    EXPECT_EQ(log.Count("out of range"), 2);
    EXPECT_EQ(c->pathCount(), 1);
    EXPECT_TRUE(c->GetPath(1).empty());
    EXPECT_TRUE(c->GetPath(-1).empty());
    // The rejected calls must leave path 0 as it was. The size is asserted first because the next
    // line reads index 2.
    ASSERT_EQ(c->GetPath(0).size(), kSquare.size());
    EXPECT_EQ(c->GetPath(0)[2], kSquare[2]);

    // Shrinking to zero drops the square, so a point that was inside it no longer overlaps.
    c->SetPathCount(0);
    EXPECT_EQ(c->pathCount(), 0);
    EXPECT_FALSE(c->OverlapPoint({5, 5}));
}

} // namespace
