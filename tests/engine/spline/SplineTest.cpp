/*
 * Checks that a spline turns control points and tangents into world-space samples with the right
 * count, position and timing. Tests set points and a density, call RebuildSamples, then compare
 * Samples with hand-worked values, with the transforms' own maths, or with a second spline built
 * from scratch. Points are stored in local space and samples in world space, so tests that alter a
 * transform or the points must rebuild before they read samples. Several comparisons are made on
 * raw bytes, because the samples are expected to match the reference arithmetic exactly and not
 * just closely.
 */
#include "engine/core/Quaternion.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace eng;

namespace {

// Tangents are offsets from the position, not absolute handles. The out tangent comes before the
// in tangent here, the reverse of the field order in KindCase, so swapping them compiles without
// complaint.
SplinePoint Point(Vec3 position, SplinePointKind kind = SplinePointKind::Smooth, Vec3 out = {}, Vec3 in = {}) {
    SplinePoint p;
    p.kind = kind;
    p.position = position;
    p.outTangent = out;
    p.inTangent = in;
    return p;
}

// A closed ellipse of four quarter arcs.
std::vector<SplinePoint> Ellipse(float rx, float ry) {
    // Tangent length for a quarter arc of radius 1, scaled per axis below. With rx = 5 and ry = 3
    // the first point (5, 0) gets the out tangent (0, 1.657). Only out tangents are given, since a
    // Smooth point mirrors them to the other side. The fourth arc exists only if the caller passes
    // closed as true.
    const float k = 0.5522847f;
    return {Point({rx, 0}, SplinePointKind::Smooth, {0, ry * k}), Point({0, ry}, SplinePointKind::Smooth, {-rx * k, 0}),
            Point({-rx, 0}, SplinePointKind::Smooth, {0, -ry * k}),
            Point({0, -ry}, SplinePointKind::Smooth, {rx * k, 0})};
}

// GoogleTest builds a new fixture for each test, so the engine is constructed before the test body
// creates its first object and outlives the references that Make returns.
class SplineTest : public ::testing::Test {
protected:
    // A null parent gives a root object. The reference points at the component held by that
    // object, so it must not be used after the object is gone.
    Spline& Make(GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create("spline", parent);
        return *go->AddComponent<Spline>();
    }
    Engine engine;
};

// One transform set-up and density. The parent is moved, turned and scaled while the spline's own
// object is only moved, so both levels take part in the mapping.
struct LandingCase {
    const char* name;
    bool closed;
    int steps;
    Vec3 parentPosition;
    float parentDegrees;
    Vec3 parentScale;
    Vec3 localPosition;
};

// Control point k must be sample k * steps, with exactly the position that GetWorldPoints reports.
// A curve formula evaluated at t = 1 may round differently from the stored end point, which is
// what the exact comparison would catch.
TEST_F(SplineTest, SamplesLandExactlyOnEveryWorldControlPoint) {
    const LandingCase cases[] = {
        {"open, identity", false, 20, {}, 0.0f, {1, 1, 1}, {}},
        {"closed, identity", true, 20, {}, 0.0f, {1, 1, 1}, {}},
        {"open, moved, turned and scaled", false, 7, {3.5f, -2.25f, 0}, 33.0f, {1.5f, 0.75f, 1}, {0.3f, 0.1f, 0}},
        {"closed, moved, turned and scaled", true, 13, {-11.0f, 4.0f, 0}, -71.0f, {2.0f, 2.0f, 1}, {1.7f, -0.9f, 0}},
        {"one step per segment", true, 1, {1, 1, 0}, 10.0f, {1, 1, 1}, {}},
    };
    // The kinds are mixed so that mirrored, aligned and independent tangents all feed the
    // segments. The first and last points give only an out tangent and get the other from their
    // kind.
    const std::vector<SplinePoint> pts = {Point({0, 0}, SplinePointKind::Smooth, {2, 3}),
                                          Point({10, 1}, SplinePointKind::Corner, {1, -4}, {-3, 2}),
                                          Point({12, 9}, SplinePointKind::SmoothFree, {0, 5}, {0, -1}),
                                          Point({3, 11}, SplinePointKind::Smooth, {-2, -2})};
    for (const LandingCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::Create("parent");
        parent->transform.localPosition = c.parentPosition;
        parent->transform.localRotation = Quaternion::FromZ(c.parentDegrees);
        parent->transform.localScale = c.parentScale;
        Spline& s = Make(parent);
        s.transform().localPosition = c.localPosition;
        s.samplesPerSegment = c.steps;
        s.SetPoints(pts, c.closed);
        s.RebuildSamples();

        const std::vector<SplinePoint> world = s.GetWorldPoints();
        // A closed spline also stores a copy of its first point at the end: four points given
        // become five, which makes four segments.
        ASSERT_EQ(world.size(), c.closed ? pts.size() + 1 : pts.size());
        const std::vector<Vec3>& samples = s.Samples();
        // Neighbouring segments share their common point, so it is counted once. The closed case
        // with 13 steps has 4 * 13 + 1 = 53 samples.
        ASSERT_EQ(samples.size(), (world.size() - 1) * static_cast<size_t>(c.steps) + 1);
        for (size_t k = 0; k < world.size(); ++k) {
            SCOPED_TRACE(k);
            // Bit for bit: the corner cuts compare samples with control points.
            EXPECT_EQ(samples[k * static_cast<size_t>(c.steps)], world[k].position);
        }
        EXPECT_EQ(samples.back(), world.back().position);
        if (c.closed) {
            EXPECT_EQ(samples.back(), samples.front());
        }
        // Between the points the samples follow the curve, in world space.
        const Vec3 mid = s.transform().TransformPoint(s.EvaluateLocal(1, 0.5f));
        // Only an even step count has a sample at t = 0.5. With 20 steps the middle of segment 1
        // is sample 20 + 10 = 30; with 7 steps no sample falls there. The tolerance is needed
        // because here the point is evaluated first and transformed afterwards, which rounds
        // differently.
        if (c.steps % 2 == 0) {
            const Vec3 got = samples[static_cast<size_t>(c.steps) + static_cast<size_t>(c.steps) / 2];
            EXPECT_NEAR(got.x, mid.x, 1e-4f);
            EXPECT_NEAR(got.y, mid.y, 1e-4f);
        }
    }
}

// Evaluates one segment against the Bernstein form written out by hand, so a mistake shared by the
// spline's own evaluation functions cannot hide.
TEST_F(SplineTest, SegmentFollowsTheCubicBezierOfItsTangents) {
    Spline& s = Make();
    s.samplesPerSegment = 4;
    // The in tangent (0, 3) is relative to (4, 0), so the control polygon is (0,0), (0,3), (4,3),
    // (4,0). Corner keeps the tangents exactly as given.
    s.SetPoints(std::vector<SplinePoint>{Point({0, 0}, SplinePointKind::Corner, {0, 3}),
                                         Point({4, 0}, SplinePointKind::Corner, {}, {0, 3})},
                false);
    s.RebuildSamples();
    // B(t) = 3(1-t)^2 t (0,3) + 3(1-t) t^2 (4,3) + t^3 (4,0)
    const float ts[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(s.Samples().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const float t = ts[i], u = 1.0f - t;
        // The first two control points have x = 0 and the outer two have y = 0, so their terms
        // drop out of the sums.
        const float x = 3 * u * t * t * 4 + t * t * t * 4;
        const float y = 3 * u * u * t * 3 + 3 * u * t * t * 3;
        EXPECT_NEAR(s.Samples()[i].x, x, 1e-5f) << t;
        EXPECT_NEAR(s.Samples()[i].y, y, 1e-5f) << t;
    }
    // At t = 0.5 both middle terms give 3 * 0.125 * 3 = 1.125, hence 2.25. This fixed number
    // guards against an error in the formula above.
    EXPECT_NEAR(s.Samples()[2].y, 2.25f, 1e-5f);
}

// Tangents as given and as they must be stored. The in tangent comes first in both pairs.
struct KindCase {
    const char* name;
    SplinePointKind kind;
    Vec3 in, out;
    Vec3 wantIn, wantOut;
};

// SetPoints itself brings the tangents into line with the kind, so the stored points are read
// straight back without a rebuild. For Smooth a non-zero out tangent wins, and the in tangent
// counts only when out is zero. SmoothFree turns the in tangent opposite to out but keeps its
// length: (0, 7) against (3, 0) becomes (-7, 0).
TEST_F(SplineTest, TangentsFollowThePointKind) {
    const KindCase cases[] = {
        {"smooth mirrors the out tangent", SplinePointKind::Smooth, {5, 5, 0}, {2, 0, 0}, {-2, 0, 0}, {2, 0, 0}},
        {"smooth with only an in tangent", SplinePointKind::Smooth, {0, -3, 0}, {}, {0, -3, 0}, {0, 3, 0}},
        {"free keeps each length, aligned", SplinePointKind::SmoothFree, {0, 7, 0}, {3, 0, 0}, {-7, 0, 0}, {3, 0, 0}},
        {"corner leaves both alone", SplinePointKind::Corner, {0, 7, 0}, {3, 0, 0}, {0, 7, 0}, {3, 0, 0}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SplinePoint p = Point({1, 2}, c.kind, c.out, c.in);
        Spline& s = Make();
        s.SetPoints(std::vector<SplinePoint>{p, Point({9, 9})}, false);
        const SplinePoint& got = s.Points()[0];
        EXPECT_NEAR(got.inTangent.x, c.wantIn.x, 1e-6f);
        EXPECT_NEAR(got.inTangent.y, c.wantIn.y, 1e-6f);
        // The out tangent is either kept or negated in these cases, so it can be compared exactly.
        // The in tangent may be a rescaled direction and needs a tolerance.
        EXPECT_EQ(got.outTangent, c.wantOut);
    }
}

TEST_F(SplineTest, ClosedSplineEndsWithAWholeCopyOfItsFirstPoint) {
    Spline& s = Make();
    SplinePoint a = Point({0, 0}, SplinePointKind::Corner, {1, 0}, {0, 1});
    // A width set on the first point only shows whether the closing copy carries the whole point
    // or just its position and tangents.
    a.width = 3.0f;
    const std::vector<SplinePoint> open = {a, Point({5, 0}), Point({5, 5})};
    s.SetPoints(open, true);
    ASSERT_EQ(s.PointCount(), 4u);
    EXPECT_EQ(s.Points().back(), s.Points().front());
    EXPECT_EQ(s.SegmentCount(), 3);

    // A last point already on the first is taken as the closing copy.
    std::vector<SplinePoint> withCopy = open;
    // This point shares only the position of the first one; its kind, tangents and width differ.
    // The count must stay at 4, not grow to 5, and the stored last point must equal the first in
    // full.
    withCopy.push_back(Point({0, 0}));
    s.SetPoints(withCopy, true);
    ASSERT_EQ(s.PointCount(), 4u);
    EXPECT_EQ(s.Points().back(), s.Points().front());

    // Opening drops the closing copy and closing makes it again from the first point, so the width
    // of 3 has to survive the round trip.
    s.SetClosed(false);
    EXPECT_EQ(s.PointCount(), 3u);
    EXPECT_FALSE(s.IsClosed());
    s.SetClosed(true);
    EXPECT_EQ(s.PointCount(), 4u);
    EXPECT_EQ(s.Points().back().width, 3.0f);
}

// Reads the points in world space, writes them back and expects the local points again. The uneven
// scale combined with a rotation would expose an inverse that undoes the two in the wrong order.
TEST_F(SplineTest, WorldWriteIsTheInverseOfTheWorldRead) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform.localPosition = {4, -3, 0};
    parent->transform.localRotation = Quaternion::FromZ(40.0f);
    parent->transform.localScale = {2, 0.5f, 1};
    Spline& s = Make(parent);
    s.SetPoints(Ellipse(5, 3), true);
    const std::vector<SplinePoint> world = s.GetWorldPoints();
    // Taken before the write, which replaces the stored points that the result is compared with.
    const std::vector<SplinePoint> local = s.Points();

    // The world list includes the closing copy and no closed flag is passed, so the spline must
    // stay closed and must not add a second copy.
    s.SetWorldPoints(world);
    EXPECT_TRUE(s.IsClosed());
    ASSERT_EQ(s.PointCount(), local.size());
    for (size_t i = 0; i < local.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(s.Points()[i].position.x, local[i].position.x, 1e-4f);
        EXPECT_NEAR(s.Points()[i].position.y, local[i].position.y, 1e-4f);
        EXPECT_NEAR(s.Points()[i].outTangent.x, local[i].outTangent.x, 1e-4f);
        EXPECT_NEAR(s.Points()[i].outTangent.y, local[i].outTangent.y, 1e-4f);
    }
    // The world read applies the rotation and scale to tangents but no translation.
    const Vec3 expectOut = parent->transform.TransformVector(local[0].outTangent);
    EXPECT_NEAR(world[0].outTangent.x, expectOut.x, 1e-5f);
    EXPECT_NEAR(world[0].outTangent.y, expectOut.y, 1e-5f);
}

TEST_F(SplineTest, SamplesChangeOnlyWhenRebuilt) {
    Spline& s = Make();
    s.SetPoints(std::vector<SplinePoint>{Point({0, 0}), Point({10, 0})}, false);
    s.RebuildSamples();
    // A copy of the values is needed here; a reference would follow the spline's own samples and
    // compare them with themselves.
    const std::vector<Vec3> before = s.Samples();
    // Both the transform and the points change before the next rebuild, and neither may touch the
    // samples already taken. After the rebuild both show at once: (20, 0) moved by (0, 5) is (20,
    // 5).
    s.transform().localPosition = {0, 5, 0};
    s.SetPoints(std::vector<SplinePoint>{Point({0, 0}), Point({20, 0})}, false);
    EXPECT_EQ(s.Samples(), before);
    s.RebuildSamples();
    EXPECT_EQ(s.Samples().back(), Vec3(20, 5, 0));
}

TEST_F(SplineTest, AwakeTakesTheFirstSamples) {
    GameObject* go = GameObject::Create("late");
    // The object is made inactive before the component is added, so waking is put off until
    // SetActive(true). That leaves room to set the points first and to see that SetPoints alone
    // takes no samples.
    go->SetActive(false);
    Spline* s = go->AddComponent<Spline>();
    s->SetPoints(std::vector<SplinePoint>{Point({0, 0}), Point({3, 4})}, false);
    EXPECT_TRUE(s->Samples().empty());
    go->SetActive(true);
    // Two points make one segment, so the count is one full set of steps plus the end point.
    EXPECT_EQ(s->Samples().size(), static_cast<size_t>(Spline::kDefaultSamplesPerSegment) + 1);
}

TEST_F(SplineTest, DegenerateSplinesGiveFewOrNoSamples) {
    Spline& s = Make();
    // No points have been set yet: the rebuild must cope with an empty list and leave the samples
    // empty. A single point has no segment but still gives one sample, at its own position.
    s.RebuildSamples();
    EXPECT_TRUE(s.Samples().empty());
    s.SetPoints(std::vector<SplinePoint>{Point({2, 3})}, false);
    s.RebuildSamples();
    ASSERT_EQ(s.Samples().size(), 1u);
    EXPECT_EQ(s.Samples()[0], Vec3(2, 3, 0));
    s.samplesPerSegment = 0; // treated as one step
    // Three points make two segments of one step each, so 2 * 1 + 1 = 3 samples.
    s.SetPoints(std::vector<SplinePoint>{Point({0, 0}), Point({1, 0}), Point({2, 0})}, false);
    s.RebuildSamples();
    EXPECT_EQ(s.Samples().size(), 3u);
}

// One chain depth and density. A depth of 0 makes the spline's object a root, and steps may be 0,
// which counts as 1.
struct MapCase {
    const char* name;
    int depth; // objects above the spline's own
    int steps;
    bool closed;
};

// The samples are the curve through the transforms' own maths: each segment's
// control polygon mapped by TransformPoint and TransformVector, then Bezier at
// k / steps. Bit for bit, on chains and densities on both sides of any shortcut.
TEST_F(SplineTest, SamplesAreTheTransformedControlPolygonsCurveBitForBit) {
    const MapCase cases[] = {
        {"a root spline", 0, 20, false},  {"under two parents", 2, 7, true},  {"seven deep", 7, 20, true},
        {"seventeen deep", 17, 5, false}, {"one step", 3, 1, false},          {"no steps", 1, 0, true},
        {"seventy steps", 2, 70, true},   {"sixty-four steps", 1, 64, false},
    };
    // The last point has x = -0.0f because the byte comparison below tells minus zero from zero,
    // which == on floats does not.
    const std::vector<SplinePoint> pts = {Point({0, 0}, SplinePointKind::Smooth, {2, 3}),
                                          Point({10, 1}, SplinePointKind::Corner, {1, -4}, {-3, 2}),
                                          Point({12, 9}, SplinePointKind::SmoothFree, {0, 5}, {0, -1}),
                                          Point({-0.0f, 11}, SplinePointKind::Smooth, {-2, -2})};
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = nullptr;
        // Builds the chain from the root down, each level with its own offset, angle and scale, so
        // a level that is skipped or applied out of order changes the result. With depth 0 the
        // parent stays null.
        for (int i = 0; i < c.depth; ++i) {
            parent = GameObject::Create("level", parent);
            parent->transform.localPosition = {0.37f * static_cast<float>(i) - 1.1f,
                                               0.9f - 0.23f * static_cast<float>(i), 0};
            parent->transform.localRotation = Quaternion::FromZ(13.0f * static_cast<float>(i) - 40.0f);
            parent->transform.localScale = {1.0f + 0.07f * static_cast<float>(i), 0.96f, 1};
        }
        Spline& s = Make(parent);
        s.transform().localPosition = {0.3f, -0.7f, 0};
        s.transform().localRotation = Quaternion::FromZ(21.0f);
        s.samplesPerSegment = c.steps;
        s.SetPoints(pts, c.closed);
        s.RebuildSamples();

        const Transform& t = s.transform();
        // Mirrors how a density below 1 is treated, so the expected count stays right for the case
        // with no steps.
        const int steps = c.steps > 0 ? c.steps : 1;
        std::vector<Vec3> expected;
        for (int seg = 0; seg < s.SegmentCount(); ++seg) {
            const SplinePoint& a = s.Points()[static_cast<size_t>(seg)];
            const SplinePoint& b = s.Points()[static_cast<size_t>(seg) + 1];
            const Vec3 b0 = t.TransformPoint(a.position), b3 = t.TransformPoint(b.position);
            // Tangents are offsets, so they are mapped without translation and then added to the
            // mapped end point. Adding them before the mapping would describe the same curve but
            // could differ in the last bits.
            const Vec3 b1 = b0 + t.TransformVector(a.outTangent), b2 = b3 + t.TransformVector(b.inTangent);
            // Each segment adds its start but not its end, so shared points appear once; the very
            // last end point is added after the loop. Four segments of 7 steps give 4 * 7 + 1 = 29
            // entries.
            expected.push_back(b0);
            // The parameter is divided afresh for each step. Adding up 1 / steps would gather
            // rounding errors and break the exact match.
            for (int k = 1; k < steps; ++k)
                expected.push_back(Spline::Bezier(b0, b1, b2, b3, static_cast<float>(k) / static_cast<float>(steps)));
        }
        expected.push_back(t.TransformPoint(s.Points().back().position));
        // Must stop the test on a mismatch, because memcmp below reads expected.size() elements
        // from both arrays.
        ASSERT_EQ(s.Samples().size(), expected.size());
        EXPECT_EQ(std::memcmp(s.Samples().data(), expected.data(), expected.size() * sizeof(Vec3)), 0);

        // The world positions are GetWorldPoints' own, read off current samples or not.
        std::vector<Vec3> positions;
        // The second pass moves the object without a rebuild, so positions read off the old
        // samples would be 0.5 out before the parent's mapping. The same vector is passed both
        // times, so its old contents must be replaced and not added to.
        for (bool moved : {false, true}) {
            SCOPED_TRACE(moved ? "moved since sampled" : "as sampled");
            if (moved) s.transform().localPosition.x += 0.5f;
            s.GetWorldPositions(positions);
            const std::vector<SplinePoint> world = s.GetWorldPoints();
            ASSERT_EQ(positions.size(), world.size());
            for (size_t i = 0; i < world.size(); ++i)
                EXPECT_EQ(std::memcmp(&positions[i], &world[i].position, sizeof(Vec3)), 0) << i;
        }
    }
}

// Curves the size of a level's outlines: the closest camera (orthographic size
// 40 on a 1280-pixel-high screen) shows 16 pixels per world unit.
TEST_F(SplineTest, DefaultDensityKeepsLevelCurvesWithinHalfAPixel) {
    // 1280 pixels over a view 80 units high gives 16, so half a pixel is 1/32 of a world unit.
    constexpr float kPixelsPerUnit = 1280.0f / (2.0f * 40.0f);
    struct Shape {
        const char* name;
        std::vector<SplinePoint> points;
        bool closed;
    };
    // Tangent length for a 120 degree arc: 4/3 * tan(angle / 4) * radius. A quarter of 120 degrees
    // is 30, or pi / 6, so this is 4/3 * 0.5774 * 20, about 15.4.
    const float k120 = 4.0f / 3.0f * std::tan(3.14159265f / 6.0f) * 20.0f;
    std::vector<SplinePoint> circle3;
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * 2.0f * 3.14159265f / 3.0f;
        // The tangent is at right angles to the radius: at angle 0 the point is (20, 0) and the
        // tangent (0, 15.4).
        circle3.push_back(Point({20 * std::cos(a), 20 * std::sin(a)}, SplinePointKind::Smooth,
                                {-k120 * std::sin(a), k120 * std::cos(a)}));
    }
    const Shape shapes[] = {
        {"circle r20, quarter arcs", Ellipse(20, 20), true},
        {"circle r10, quarter arcs", Ellipse(10, 10), true},
        {"ellipse 48x28", Ellipse(24, 14), true},
        {"circle r20, third arcs", circle3, true},
        {"wave",
         {Point({0, 0}, SplinePointKind::Smooth, {3, 8}), Point({10, 0}, SplinePointKind::Smooth, {3, -8}),
          Point({20, 0}, SplinePointKind::Smooth, {}, {-3, -8})},
         false},
        {"heart 36 high",
         {Point({0, -18}, SplinePointKind::Corner, {-6, 8}, {6, 8}), Point({-18, 6}, SplinePointKind::Smooth, {2, 10}),
          Point({0, 8}, SplinePointKind::Corner, {3, 8}, {-3, 8}), Point({18, 6}, SplinePointKind::Smooth, {2, -10})},
         true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Spline& s = Make();
        s.SetPoints(shape.points, shape.closed);
        // MaxChordError takes the density as an argument, so no samples need to be built. The
        // error of a chord falls with the square of the step, so half the density gives about four
        // times the error; the factor of 3 below leaves room for curves that do not follow this
        // exactly.
        const float px = s.MaxChordError(Spline::kDefaultSamplesPerSegment) * kPixelsPerUnit;
        EXPECT_LT(px, 0.5f);
        // The figure is meaningful: halving the density breaks the bound.
        EXPECT_GT(s.MaxChordError(Spline::kDefaultSamplesPerSegment / 2) * kPixelsPerUnit, px * 3.0f);
    }
}

// A spline whose samples were taken keeps them only while a rebuild would give
// the very same: every change to its points, density or any local value up
// its transform chain (or the chain itself) samples again, bit for bit as a
// spline built fresh in the final state.
struct KeptSamplesCase {
    const char* name;
    void (*change)(GameObject& top, GameObject& middle, Spline& s, GameObject& elsewhere);
};

// Some entries are chosen because they are easy to miss: a z scale that has no effect on flat
// points, and a zero that becomes minus zero and so still compares equal with ==. The result is
// judged by its bytes in each case.
const KeptSamplesCase kKeptSamplesCases[] = {
    {"nothing", [](GameObject&, GameObject&, Spline&, GameObject&) {}},
    {"own position", [](GameObject&, GameObject&, Spline& s, GameObject&) { s.transform().localPosition.x += 1; }},
    {"own scale", [](GameObject&, GameObject&, Spline& s, GameObject&) { s.transform().localScale.y = 2; }},
    {"parent rotation",
     [](GameObject&, GameObject& m, Spline&, GameObject&) { m.transform.localRotation = Quaternion::FromZ(30); }},
    {"grandparent position",
     [](GameObject& t, GameObject&, Spline&, GameObject&) { t.transform.localPosition.y -= 7; }},
    {"grandparent scale, z only",
     [](GameObject& t, GameObject&, Spline&, GameObject&) { t.transform.localScale.z = 3; }},
    {"grandparent position to minus zero",
     [](GameObject& t, GameObject&, Spline&, GameObject&) { t.transform.localPosition.z = -0.0f; }},
    {"density", [](GameObject&, GameObject&, Spline& s, GameObject&) { s.samplesPerSegment = 7; }},
    {"same points set again",
     [](GameObject&, GameObject&, Spline& s, GameObject&) {
         // Copied first, so that the list passed in is separate from the one SetPoints is
         // replacing.
         const std::vector<SplinePoint> p = s.Points();
         s.SetPoints(p, s.IsClosed());
     }},
    {"other points",
     [](GameObject&, GameObject&, Spline& s, GameObject&) {
         s.SetPoints(std::vector<SplinePoint>{Point({1, 1}), Point({4, 2}), Point({0, 5})}, false);
     }},
    {"opened", [](GameObject&, GameObject&, Spline& s, GameObject&) { s.SetClosed(false); }},
    {"world points written",
     [](GameObject&, GameObject&, Spline& s, GameObject&) {
         std::vector<SplinePoint> w = s.GetWorldPoints();
         // Point 1 is neither the first point nor its closing copy, so moving it leaves the ends
         // together and the spline closed.
         w[1].position.x += 0.5f;
         s.SetWorldPoints(w);
     }},
    {"moved under another parent",
     [](GameObject&, GameObject&, Spline& s, GameObject& e) { s.gameObject().SetParent(&e, false); }},
    {"parent moved to the root", [](GameObject&, GameObject& m, Spline&, GameObject&) { m.SetParent(nullptr, false); }},
    {"a parent put in between",
     [](GameObject&, GameObject& m, Spline&, GameObject& e) {
         // The spline's object was the first child of middle, and the code counts on it still
         // being child 0 after elsewhere joins. The chain ends up as top, middle, elsewhere,
         // spline.
         e.SetParent(&m, false);
         m.GetChild(0)->SetParent(&e, false);
     }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const KeptSamplesCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class KeptSamplesTest : public SplineTest, public ::testing::WithParamInterface<KeptSamplesCase> {
protected:
    // A new chain with the same local values and points.
    std::vector<Vec3> Fresh(const Spline& s) {
        std::vector<const Transform*> chain;
        // Walks from the spline up to the root, so chain[0] is the spline's own transform and the
        // last entry is the root.
        for (const Transform* t = &s.transform(); t; t = t->Parent()) chain.push_back(t);
        GameObject* parent = nullptr;
        // Goes from the root down and stops after index 1. With three entries the body runs for 2
        // and then 1, and index 0 is left for the object that Make creates. A root spline skips
        // the loop and keeps the null parent.
        for (size_t i = chain.size(); i-- > 1;) {
            parent = GameObject::Create("copy", parent);
            parent->transform.localPosition = chain[i]->localPosition;
            parent->transform.localRotation = chain[i]->localRotation;
            parent->transform.localScale = chain[i]->localScale;
        }
        Spline& copy = Make(parent);
        copy.transform().localPosition = s.transform().localPosition;
        copy.transform().localRotation = s.transform().localRotation;
        copy.transform().localScale = s.transform().localScale;
        copy.samplesPerSegment = s.samplesPerSegment;
        // The points passed on already include the closing copy, which SetPoints recognises
        // instead of adding another.
        copy.SetPoints(s.Points(), s.IsClosed());
        copy.RebuildSamples();
        return copy.Samples();
    }
};

// Samples are taken, one thing is changed and the rebuild is compared with a spline that has no
// earlier samples to keep. A change that the rebuild fails to notice shows up as old samples.
TEST_P(KeptSamplesTest, ARebuildGivesWhatAFreshSplineGives) {
    GameObject* top = GameObject::Create("top");
    top->transform.localPosition = {3, -2, 0};
    top->transform.localScale = {1.5f, 1.5f, 1};
    GameObject* middle = GameObject::Create("middle", top);
    middle->transform.localRotation = Quaternion::FromZ(-20);
    GameObject* elsewhere = GameObject::Create("elsewhere");
    elsewhere->transform.localPosition = {-9, 4, 0};
    elsewhere->transform.localRotation = Quaternion::FromZ(75);
    Spline& s = Make(middle);
    s.transform().localPosition = {0.25f, 0.5f, 0};
    s.samplesPerSegment = 5;
    s.SetPoints(Ellipse(4, 3), true);
    s.RebuildSamples();
    const std::vector<Vec3> first = s.Samples();
    // With nothing changed a second rebuild must give the same samples, whether they were kept or
    // worked out again.
    s.RebuildSamples();
    ASSERT_EQ(s.Samples(), first);

    GetParam().change(*top, *middle, s, *elsewhere);
    s.RebuildSamples();
    // Built only after the change, since it copies the chain, points and density as they stand at
    // that moment.
    const std::vector<Vec3> expected = Fresh(s);
    ASSERT_EQ(s.Samples().size(), expected.size());
    EXPECT_EQ(std::memcmp(s.Samples().data(), expected.data(), expected.size() * sizeof(Vec3)), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptSamplesTest, ::testing::ValuesIn(kKeptSamplesCases),
                         [](const ::testing::TestParamInfo<KeptSamplesCase>& info) {
                             std::string n = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique. "own position" becomes
                             // "own_position". The cast matters because isalnum is undefined for
                             // negative char values.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Past the depth the samples keep track of, a change at the top still shows.
TEST_F(SplineTest, AChangeAtTheTopOfADeepChainSamplesAgain) {
    GameObject* top = GameObject::Create("0");
    GameObject* parent = top;
    // Ten objects, "0" to "9", stand above the spline's own, and only the topmost is moved
    // afterwards. The levels in between do not change, so the rebuild has to notice the move from
    // the root alone.
    for (int i = 1; i < 10; ++i) parent = GameObject::Create(std::to_string(i), parent);
    Spline& s = Make(parent);
    s.SetPoints(std::vector<SplinePoint>{Point({0, 0}), Point({10, 0})}, false);
    s.RebuildSamples();
    top->transform.localPosition = {0, 5, 0};
    s.RebuildSamples();
    EXPECT_EQ(s.Samples().back(), Vec3(10, 5, 0));
}

} // namespace
