/*
 * Checks a walker that moves along a polyline by arc length. A test fills in points, calls
 * SetAsStartPoint to put the walker on the first of them, then calls Step and compares position
 * and completion. The walker remembers its place between steps, so the moves of a case build on
 * each other and their order matters.
 */
#include "outline/MoveAlongPath.h"
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using eng::Vec2;

namespace {

struct Move {
    float distance;
    Vec2 position;
    bool completed;
};

struct WalkCase {
    const char* name;
    std::vector<Vec2> points;
    std::vector<Move> moves;
};

// Completion needs a leftover: a step that ends exactly on the last point leaves the walk open,
// and the next positive step, however small, completes it. In the corner case 4 + 6 stops on (10,
// 0), then 5 + 5 reaches (10, 10), and 0.001 completes. Empty segments take no distance, so with
// (1, 1) three times a step of 2 passes both gaps and ends on (1, 3).
TEST(MoveAlongPath, StepsAlongThePolylineByArcLength) {
    const std::vector<Vec2> corner = {{0, 0}, {10, 0}, {10, 10}};
    const WalkCase cases[] = {
        {"steps across a corner, exact ends stay on their segment",
         corner,
         {{4, {4, 0}, false},
          {6, {10, 0}, false},
          {5, {10, 5}, false},
          {5, {10, 10}, false},
          {0.001f, {10, 10}, true}}},
        {"one step crosses a segment", corner, {{15, {10, 5}, false}}},
        {"one step past the end completes", corner, {{25, {10, 10}, true}}},
        {"exactly the whole length does not complete",
         corner,
         {{20, {10, 10}, false}, {0, {10, 10}, false}, {1e-4f, {10, 10}, true}}},
        {"zero steps never move or complete",
         corner,
         {{0, {0, 0}, false}, {0, {0, 0}, false}, {3, {3, 0}, false}, {0, {3, 0}, false}}},
        {"a repeated point is crossed by any leftover",
         {{0, 0}, {0, 0}, {5, 0}},
         {{0, {0, 0}, false}, {3, {3, 0}, false}, {2, {5, 0}, false}, {1, {5, 0}, true}}},
        {"several empty segments in a row", {{1, 1}, {1, 1}, {1, 1}, {1, 4}}, {{2, {1, 3}, false}}},
        {"steps after completion change nothing", corner, {{30, {10, 10}, true}, {5, {10, 10}, true}}},
        {"the overshoot is dropped, not carried", {{0, 0}, {2, 0}}, {{7, {2, 0}, true}}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        MoveAlongPath walker;
        walker.points = c.points;
        walker.SetAsStartPoint();
        EXPECT_EQ(walker.CurrentPosition(), c.points[0]);
        EXPECT_FALSE(walker.IsCompleted());
        for (size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE(i);
            walker.Step(c.moves[i].distance);
            EXPECT_NEAR(walker.CurrentPosition().x, c.moves[i].position.x, 1e-5f);
            EXPECT_NEAR(walker.CurrentPosition().y, c.moves[i].position.y, 1e-5f);
            EXPECT_EQ(walker.IsCompleted(), c.moves[i].completed);
        }
    }
}

// After the restart a step of 12 uses 10 on the first segment and 2 on the second, as on a fresh
// walk.
TEST(MoveAlongPath, StartPointResetsACompletedWalk) {
    const std::vector<Vec2> pts = {{0, 0}, {10, 0}, {10, 10}};
    MoveAlongPath walker;
    walker.points = pts;
    walker.SetAsStartPoint();
    walker.Step(100);
    ASSERT_TRUE(walker.IsCompleted());
    walker.SetAsStartPoint();
    EXPECT_FALSE(walker.IsCompleted());
    EXPECT_EQ(walker.CurrentPosition(), Vec2(0, 0));
    walker.Step(12);
    EXPECT_NEAR(walker.CurrentPosition().y, 2.0f, 1e-5f);
}

// Each zigzag segment is about 1.414 long, 56.6 in all, so 25 units end inside the path and
// neither walk is stopped by its end. The 500 steps of 0.05 add up rounding errors, hence the
// wider tolerance.
TEST(MoveAlongPath, ManySmallStepsMatchOneLongStep) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 40; ++i) pts.push_back({static_cast<float>(i), (i % 2) ? 1.0f : 0.0f});
    MoveAlongPath small, big;
    small.points = pts;
    big.points = pts;
    small.SetAsStartPoint();
    big.SetAsStartPoint();
    for (int i = 0; i < 500; ++i) small.Step(0.05f);
    big.Step(25.0f);
    EXPECT_NEAR(small.CurrentPosition().x, big.CurrentPosition().x, 1e-3f);
    EXPECT_NEAR(small.CurrentPosition().y, big.CurrentPosition().y, 1e-3f);
}

// One point makes no segment, so SetAsStartPoint already reports completion, and a later step
// leaves the position on that point.
TEST(MoveAlongPath, TooShortPolylineIsAlreadyComplete) {
    const std::vector<Vec2> one = {{4, 2}};
    MoveAlongPath walker;
    walker.points = one;
    walker.SetAsStartPoint();
    EXPECT_TRUE(walker.IsCompleted());
    EXPECT_EQ(walker.CurrentPosition(), Vec2(4, 2));
    walker.Step(1);
    EXPECT_EQ(walker.CurrentPosition(), Vec2(4, 2));
}

} // namespace

namespace {

// Bad steps must leave the progress intact, so the walker is first moved to 4 and checked against
// that. Positive infinity counts as a real step: it ends on the last point with a finite position.
TEST(MoveAlongPath, NaNAndBackwardStepsAreNoSteps) {
    MoveAlongPath walker;
    walker.points = {{0, 0}, {10, 0}};
    walker.SetAsStartPoint();
    walker.Step(4);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -3.0f, -std::numeric_limits<float>::infinity()}) {
        walker.Step(bad);
        EXPECT_EQ(walker.CurrentPosition(), Vec2(4, 0));
        EXPECT_FALSE(walker.IsCompleted());
    }
    walker.Step(std::numeric_limits<float>::infinity());
    EXPECT_EQ(walker.CurrentPosition(), Vec2(10, 0));
    EXPECT_TRUE(walker.IsCompleted());
}

} // namespace
