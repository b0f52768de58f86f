/*
 * Tests the helpers that turn splines into polylines, search and move transforms, normalise
 * vectors and rotate the points of a closed spline. The curve tests build a spline component with
 * a known number of samples per segment, so a control point falls on a known sample index and an
 * expected curve can be written as a run of indices. Range turns such a run back into points,
 * which are compared exactly with the result. The fixture owns the engine in which the objects are
 * created; tests of plain values do without it.
 */
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "outline/GameUtility.h"
#include "outline/SplinePointShift.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using eng::SplinePoint;
using eng::SplinePointKind;
using eng::Vec2;
using eng::Vec3;

namespace {

constexpr SplinePointKind S = SplinePointKind::Smooth;
constexpr SplinePointKind C = SplinePointKind::Corner;

struct Control {
    Vec2 position;
    SplinePointKind kind;
};

// Only kind and position are filled in, with z at 0. Tangents and width keep the defaults of
// SplinePoint.
std::vector<SplinePoint> Straight(const std::vector<Control>& controls) {
    std::vector<SplinePoint> out;
    for (const Control& c : controls) {
        SplinePoint p;
        p.kind = c.kind;
        p.position = Vec3{c.position, 0.0f};
        out.push_back(p);
    }
    return out;
}

class GameUtilityTest : public ::testing::Test {
protected:
    // An open spline of n controls gets (n - 1) * steps + 1 samples and a closed one n * steps +
    // 1, the last one back on the start. Control point k therefore sits on sample k * steps: with
    // 4 steps, P2 is sample 8.
    eng::Spline& MakeSpline(const std::vector<Control>& controls, bool closed, int steps = 4) {
        eng::GameObject* go = eng::GameObject::Create("spline");
        auto* s = go->AddComponent<eng::Spline>();
        // The step count has to be set before RebuildSamples, which reads it.
        s->samplesPerSegment = steps;
        s->SetPoints(Straight(controls), closed);
        s->RebuildSamples();
        return *s;
    }
    // Both ends are included, and first > last gives the run backwards.
    static std::vector<Vec2> Range(const eng::Spline& s, size_t first, size_t last) {
        std::vector<Vec2> out;
        const auto& samples = s.Samples();
        if (first <= last)
            for (size_t i = first; i <= last; ++i) out.push_back(samples[i].XY());
        else
            for (size_t i = first + 1; i-- > last;) out.push_back(samples[i].XY());
        return out;
    }
    eng::Engine engine;
};

// The corners are P2 and P4, on samples 8 and 16 of 0 to 24. P0 is smooth.
const std::vector<Control> kHexagon = {{{0, 0}, S},   {{10, 0}, S}, {{15, 8}, C},
                                       {{10, 16}, S}, {{0, 16}, C}, {{-5, 8}, S}};
const std::vector<Control> kSquareCorners = {{{0, 0}, C}, {{10, 0}, C}, {{10, 10}, C}, {{0, 10}, C}};

struct CutCase {
    const char* name;
    std::vector<Control> controls;
    bool closed;
    bool inverse;
    // Each expected curve as the run of samples from one index to another (4 per segment).
    std::vector<std::pair<size_t, size_t>> curves;
};

// Neighbouring curves share the sample they are cut at, as 8 ends one run and starts the next. A
// closed outline is also split at its start: the hexagon has two corners but gives three curves,
// since the runs 16 to 24 and 0 to 8 are not joined across the smooth P0. A corner on the last
// point must not add an empty or one-point curve after the full one.
TEST_F(GameUtilityTest, ToMultiCurvesCutsAtCorners) {
    const CutCase cases[] = {
        {"closed, corners on P2 and P4", kHexagon, true, false, {{0, 8}, {8, 16}, {16, 24}}},
        {"the same traced backwards", kHexagon, true, true, {{24, 16}, {16, 8}, {8, 0}}},
        {"open without a corner is one curve", {{{0, 0}, S}, {{5, 5}, S}, {{10, 0}, S}}, false, false, {{0, 8}}},
        {"open with a middle corner", {{{0, 0}, S}, {{5, 5}, C}, {{10, 0}, S}}, false, false, {{0, 4}, {4, 8}}},
        {"a corner on the last point is emitted once",
         {{{0, 0}, S}, {{5, 5}, S}, {{10, 0}, C}},
         false,
         false,
         {{0, 8}}},
        {"the first point is never a cut", {{{0, 0}, C}, {{5, 5}, S}, {{10, 0}, S}}, false, false, {{0, 8}}},
        {"every point a corner", kSquareCorners, true, false, {{0, 4}, {4, 8}, {8, 12}, {12, 16}}},
        {"every point a corner, backwards", kSquareCorners, true, true, {{16, 12}, {12, 8}, {8, 4}, {4, 0}}},
        {"open backwards with a corner",
         {{{0, 0}, S}, {{4, 0}, C}, {{4, 4}, S}, {{8, 4}, S}},
         false,
         true,
         {{12, 4}, {4, 0}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Spline& s = MakeSpline(c.controls, c.closed);
        const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(s, c.inverse);
        ASSERT_EQ(curves.size(), c.curves.size());
        for (size_t i = 0; i < curves.size(); ++i) {
            SCOPED_TRACE(i);
            // The pieces are open lines even when the spline they come from is closed.
            EXPECT_FALSE(curves[i].closed);
            EXPECT_EQ(curves[i].points, Range(s, c.curves[i].first, c.curves[i].second));
        }
    }
}

TEST_F(GameUtilityTest, InverseCurvesAreTheForwardOnesReversed) {
    // Nine steps instead of four, so the symmetry is not tied to the sample count of the table
    // above.
    const eng::Spline& s = MakeSpline(kHexagon, true, 9);
    std::vector<SplineCurve> forward = GameUtility::ToMultiCurves(s, false);
    const std::vector<SplineCurve> backward = GameUtility::ToMultiCurves(s, true);
    ASSERT_EQ(forward.size(), backward.size());
    // Tracing backwards reverses both the order of the curves and the points inside each, so both
    // have to be undone before comparing.
    std::reverse(forward.begin(), forward.end());
    for (size_t i = 0; i < forward.size(); ++i) {
        std::reverse(forward[i].points.begin(), forward[i].points.end());
        EXPECT_EQ(forward[i].points, backward[i].points) << i;
    }
    // A closed outline starts and ends on the same point.
    EXPECT_EQ(backward.front().points.front(), backward.back().points.back());
}

// A squared distance of exactly 1e-10 in floats: the strict test must refuse it.
std::pair<float, float> OffsetOnTheTolerance() {
    float dx = 5e-6f;
    for (int i = 0; i < 4000; ++i) {
        dx = std::nextafter(dx, 1.0f);
        float dy = std::sqrt(GameUtility::kOnPointSqrTolerance - dx * dx);
        for (int k = 0; k < 6; ++k, dy = std::nextafter(dy, 1.0f)) {
            const Vec2 d{dx, dy};
            if (d.SqrMagnitude() == GameUtility::kOnPointSqrTolerance) return {dx, dy};
        }
    }
    return {0.0f, 0.0f};
}

// A corner cuts where a sample lies on it, judged by squared distance. At 9e-6 the square is
// 8.1e-11, below 1e-10, so the line splits in two; at 1.1e-5 it is 1.21e-10 and the line stays
// whole. The exact pair tells a strict comparison from one that also accepts equality.
TEST_F(GameUtilityTest, ACornerCutsOnlyWithinTheTolerance) {
    const std::pair<float, float> edge = OffsetOnTheTolerance();
    ASSERT_NE(edge.first, 0.0f) << "no float pair found on the tolerance";
    struct Offset {
        const char* name;
        Vec2 offset;
        size_t curves;
    };
    const Offset offsets[] = {
        {"on the point", {0, 0}, 2},      {"5e-6 away", {5e-6f, 0}, 2},
        {"9e-6 away", {0, -9e-6f}, 2},    {"squared distance exactly 1e-10", {edge.first, edge.second}, 1},
        {"1.1e-5 away", {1.1e-5f, 0}, 1}, {"2e-5 away", {0, 2e-5f}, 1},
    };
    for (const Offset& o : offsets) {
        SCOPED_TRACE(o.name);
        eng::Spline& s = MakeSpline({{{-10, 0}, S}, {{0, 0}, C}, {{0, 10}, S}}, false);
        // Move the corner without rebuilding: the samples stay where they were.
        s.SetPoints(Straight({{{-10, 0}, S}, {o.offset, C}, {{0, 10}, S}}), false);
        const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(s, false);
        ASSERT_EQ(curves.size(), o.curves);
        if (o.curves == 1) {
            // A refused cut must not lose points either: the one curve keeps all nine samples.
            EXPECT_EQ(curves[0].points.size(), s.Samples().size());
        }
    }
}

// Corners are matched to samples by position and not by index. Moving the object by 0.5 puts both
// corners far outside the 1e-5 tolerance, and the whole spline then comes back as one curve
// instead of none.
TEST_F(GameUtilityTest, SamplesNeverOnTheControlPointsGiveOneCurve) {
    eng::Spline& s = MakeSpline({{{0, 0}, S}, {{4, 0}, C}, {{4, 4}, C}, {{8, 4}, S}}, false);
    s.transform().localPosition = {0.5f, 0, 0}; // world control points move, samples do not
    const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(s, false);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points, Range(s, 0, s.Samples().size() - 1));
}

TEST_F(GameUtilityTest, SampleReadsKeepOrDropTheLastSample) {
    // Three segments of 33 steps: 100 samples.
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        // The closed spline gets its third segment from the way back to the start, so it needs one
        // control point fewer than the open one.
        const std::vector<Control> c = closed
                                           ? std::vector<Control>{{{0, 0}, S}, {{9, 0}, S}, {{9, 9}, S}}
                                           : std::vector<Control>{{{0, 0}, S}, {{9, 0}, S}, {{9, 9}, S}, {{0, 9}, S}};
        const eng::Spline& s = MakeSpline(c, closed, 33);
        ASSERT_EQ(s.Samples().size(), 100u);

        const std::vector<Vec3> v3 = GameUtility::GetSampleVector3Positions(s);
        EXPECT_EQ(v3, s.Samples());
        const std::vector<Vec2> all = GameUtility::GetSampleVector2Positions(s, true);
        const std::vector<Vec2> most = GameUtility::GetSampleVector2Positions(s, false);
        EXPECT_EQ(all, Range(s, 0, 99));
        EXPECT_EQ(most, Range(s, 0, 98));

        const SplineCurve polygon = GameUtility::ToCurve(s, true);
        EXPECT_TRUE(polygon.closed);
        // As a polygon, a closed spline drops its last sample, which repeats the first, and keeps
        // 99. An open spline has no such repeat and keeps all 100, though the curve is still
        // marked closed.
        EXPECT_EQ(polygon.points.size(), closed ? 99u : 100u);
        const SplineCurve line = GameUtility::ToCurve(s, false);
        EXPECT_FALSE(line.closed);
        // As a line, the last sample is dropped for open and closed splines alike.
        EXPECT_EQ(line.points, most);
    }
}

TEST(SplineCurve, CenterAndSizeOfTheBoundingBox) {
    struct BoxCase {
        std::vector<Vec2> points;
        Vec2 center, size;
    };
    // The centre is the middle of the box and not the mean of the points: the first case spans
    // (-2, 0) to (4, 6), which gives (1, 3) and size (6, 6). The all-negative case fails if the
    // maximum starts from zero, and a single point has size zero.
    const BoxCase cases[] = {
        {{{0, 0}, {4, 2}, {-2, 6}}, {1, 3}, {6, 6}},
        {{{5, -1}}, {5, -1}, {0, 0}},
        {{{-3, -3}, {-1, -7}, {-2, -5}}, {-2, -5}, {2, 4}},
    };
    for (const BoxCase& c : cases) {
        SplineCurve curve{c.points, false};
        Vec2 center, size;
        curve.GetCenterSize(center, size);
        EXPECT_EQ(center, c.center);
        EXPECT_EQ(size, c.size);
    }
}

// The first flag lets the name match as a substring, the second extends the search from direct
// children to all descendants.
TEST_F(GameUtilityTest, FindWalksDescendantsInPreOrder) {
    eng::GameObject* root = eng::GameObject::Create("Target"); // never tested itself
    eng::GameObject* a = eng::GameObject::Create("A", root);
    // This match sits two levels below the root, under a sibling created before `b`, so it tells
    // depth-first order from a level-by-level search.
    eng::GameObject* aDeep = eng::GameObject::Create("Target", eng::GameObject::Create("A1", a));
    eng::GameObject* b = eng::GameObject::Create("Target", root);
    eng::GameObject* bChild = eng::GameObject::Create("TargetChild", b);
    eng::GameObject* c = eng::GameObject::Create("target", root); // case matters

    using List = std::vector<eng::Transform*>;
    EXPECT_EQ(GameUtility::Find(root->transform, "Target", false, false), List{&b->transform});
    EXPECT_EQ(GameUtility::Find(root->transform, "Target", false, true), (List{&aDeep->transform, &b->transform}));
    EXPECT_EQ(GameUtility::Find(root->transform, "Target", true, true),
              (List{&aDeep->transform, &b->transform, &bChild->transform}));
    // "arg" is in both "Target" and "target", so a substring finds the two direct children that
    // differ only in case.
    EXPECT_EQ(GameUtility::Find(root->transform, "arg", true, false), (List{&b->transform, &c->transform}));
    EXPECT_TRUE(GameUtility::Find(root->transform, "Missing", true, true).empty());

    // The grandchild of the earlier sibling comes before the later sibling.
    EXPECT_EQ(GameUtility::FindRecursive(root->transform, "Target"), &aDeep->transform);
    EXPECT_EQ(GameUtility::FindRecursive(root->transform, "TargetChild"), &bChild->transform);
    EXPECT_EQ(GameUtility::FindRecursive(root->transform, "Missing"), nullptr);
}

TEST_F(GameUtilityTest, SingleAxisSettersKeepTheOtherAxes) {
    eng::GameObject* parent = eng::GameObject::Create("parent");
    parent->transform.localPosition = {100, 200, 300};
    eng::GameObject* go = eng::GameObject::Create("child", parent);
    eng::Transform& t = go->transform;
    t.localPosition = {1, 2, 3};

    GameUtility::SetLocalPositionX(t, 7);
    GameUtility::SetLocalPositionY(t, 8);
    GameUtility::SetLocalPositionZ(t, 9);
    EXPECT_EQ(t.localPosition, Vec3(7, 8, 9));

    // The parent is neither rotated nor scaled, so world is parent plus local. World x = 0 needs
    // local x = -100, while y and z stay at 200 + 8 and 300 + 9.
    GameUtility::SetPositionX(t, 0);
    EXPECT_EQ(t.GetPosition(), Vec3(0, 208, 309));
    GameUtility::SetPositionY(t, 1);
    GameUtility::SetPositionZ(t, 2);
    EXPECT_EQ(t.GetPosition(), Vec3(0, 1, 2));
    EXPECT_EQ(t.localPosition, Vec3(-100, -199, -298));

    const eng::Quaternion q = eng::Quaternion::FromZ(30);
    GameUtility::SetLocalPositionAndRotation(t, {4, 5, 6}, q);
    EXPECT_EQ(t.localPosition, Vec3(4, 5, 6));
    EXPECT_EQ(t.localRotation, q);
}

// One object hangs under a moved and turned parent and the other has none, so exchanging the local
// values would give wrong results. In world terms `a` starts at (10, 1) turned by 90 degrees and
// `b` at (-5, 5) turned by -45. After the swaps `a` needs local position (5, 15) and local
// rotation -135.
TEST_F(GameUtilityTest, SwapsExchangeWorldValues) {
    eng::GameObject* parent = eng::GameObject::Create("parent");
    parent->transform.localPosition = {10, 0, 0};
    parent->transform.localRotation = eng::Quaternion::FromZ(90);
    eng::GameObject* a = eng::GameObject::Create("a", parent);
    eng::GameObject* b = eng::GameObject::Create("b");
    a->transform.localPosition = {1, 0, 0};
    b->transform.localPosition = {-5, 5, 0};
    b->transform.localRotation = eng::Quaternion::FromZ(-45);
    // The world values are saved first, since the swaps overwrite them.
    const Vec3 pa = a->transform.GetPosition(), pb = b->transform.GetPosition();
    const float ra = a->transform.GetRotation().ZDegrees(), rb = b->transform.GetRotation().ZDegrees();

    GameUtility::SwapPosition(a->transform, b->transform);
    GameUtility::SwapRotation(a->transform, b->transform);
    EXPECT_NEAR(a->transform.GetPosition().x, pb.x, 1e-4f);
    EXPECT_NEAR(a->transform.GetPosition().y, pb.y, 1e-4f);
    EXPECT_NEAR(b->transform.GetPosition().x, pa.x, 1e-4f);
    EXPECT_NEAR(b->transform.GetPosition().y, pa.y, 1e-4f);
    EXPECT_NEAR(a->transform.GetRotation().ZDegrees(), rb, 1e-3f);
    EXPECT_NEAR(b->transform.GetRotation().ZDegrees(), ra, 1e-3f);
}

TEST(GameUtility, NormalizeWithLength) {
    struct NormCase {
        Vec3 v;
        float length;
        Vec3 unit;
    };
    // A zero vector has no direction: it must come back as zero with length 0, not as NaN from a
    // division by zero.
    const NormCase cases[] = {
        {{3, 4, 0}, 5, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, 2, {0, 0, -1}},
        {{0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const NormCase& c : cases) {
        Vec3 v = c.v;
        // Starts at a value no length can have, so an output left unwritten fails even in the zero
        // case.
        float length = -1;
        GameUtility::NormalizeWithLength(v, length);
        EXPECT_FLOAT_EQ(length, c.length);
        EXPECT_NEAR(v.x, c.unit.x, 1e-6f);
        EXPECT_NEAR(v.y, c.unit.y, 1e-6f);
        EXPECT_NEAR(v.z, c.unit.z, 1e-6f);
    }
}

// --- SplinePointShift ---

struct ShiftCase {
    const char* name;
    bool closed;
    int delta;
    std::vector<int> order; // indices into A, B, C, D of the resulting points
};

// Entry k of the result is the old point (k + delta) mod 4. A delta of 5 therefore acts as 1, and
// -6 as 2. In C++ -6 % 4 is -2, so the remainder has to be lifted into 0 to 3 before it can serve
// as an index.
TEST_F(GameUtilityTest, ShiftRotatesAClosedSplinesPointsWhole) {
    const ShiftCase cases[] = {
        {"right", true, 1, {1, 2, 3, 0, 1}},
        {"left", true, -1, {3, 0, 1, 2, 3}},
        {"five is one", true, 5, {1, 2, 3, 0, 1}},
        {"minus six is two", true, -6, {2, 3, 0, 1, 2}},
        {"zero changes nothing", true, 0, {0, 1, 2, 3, 0}},
        {"open changes nothing", false, 1, {0, 1, 2, 3}},
    };
    // Position, tangents and width differ from point to point, and one point has another kind, so
    // a field that stays behind while the rest moves shows up in the comparison.
    std::vector<SplinePoint> abcd(4);
    for (int i = 0; i < 4; ++i) {
        abcd[static_cast<size_t>(i)].kind = i == 2 ? C : SplinePointKind::SmoothFree;
        abcd[static_cast<size_t>(i)].position = {static_cast<float>(i * 10), static_cast<float>(i * i), 0};
        abcd[static_cast<size_t>(i)].outTangent = {1, static_cast<float>(i), 0};
        abcd[static_cast<size_t>(i)].inTangent = {-1, -static_cast<float>(i), 0};
        abcd[static_cast<size_t>(i)].width = 1.0f + static_cast<float>(i);
    }
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* go = eng::GameObject::Create("shifted");
        go->transform.localPosition = {3, -2, 0}; // written back in world space
        auto* spline = go->AddComponent<eng::Spline>();
        auto* shift = go->AddComponent<SplinePointShift>();
        spline->SetPoints(abcd, c.closed);
        // Taken after SetPoints and in world space. A shift that wrote world points back as local
        // ones would move them by the object's offset of (3, -2).
        const std::vector<SplinePoint> before = spline->GetWorldPoints();

        // Deltas of 1 and -1 go through the named methods so that these are covered too.
        if (c.delta == 1) shift->ShiftRight();
        else if (c.delta == -1) shift->ShiftLeft();
        else shift->Shift(c.delta);

        const std::vector<SplinePoint> after = spline->GetWorldPoints();
        EXPECT_EQ(spline->IsClosed(), c.closed);
        ASSERT_EQ(after.size(), c.order.size());
        for (size_t k = 0; k < after.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(after[k], before[static_cast<size_t>(c.order[k])]);
        }
    }
}

TEST_F(GameUtilityTest, ShiftWithoutASplineLogsAndDoesNothing) {
    // The capture has to exist before the call whose message it is to catch.
    eng::LogCapture log;
    eng::GameObject* go = eng::GameObject::Create("bare");
    go->AddComponent<SplinePointShift>()->ShiftRight();
    EXPECT_TRUE(log.Contains("no spline"));
}

} // namespace
