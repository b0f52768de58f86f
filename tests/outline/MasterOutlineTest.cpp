/*
 * Checks how an outline of several strokes is built from curves, measured and drawn stroke after
 * stroke. MakeOutline sets the template and initializes the outline, and Elbow gives the
 * two-stroke corner that many of the tests use. Progress is driven through Draw, ResetState or
 * ForceCompleted, then read back from the outline as a whole and from its single strokes. One rule
 * shapes the expected numbers: a Draw call works on the current stroke alone and drops the
 * distance past its end, so the next stroke begins on a later call.
 */
#include "engine/spline/Spline.h"
#include "outline/GameUtility.h"
#include "outline/MasterOutline.h"
#include "StrokeFixture.h"

using eng::Vec2;

namespace {

class MasterOutlineTest : public StrokeFixture {
protected:
    // The template has to be set before Initialize, because the strokes are instantiated from it
    // there. Each call makes a new game object, so a test can hold several outlines at once.
    MasterOutline& MakeOutline(const std::vector<SplineCurve>& curves) {
        eng::GameObject* go = eng::GameObject::Create("Outline");
        auto* m = go->AddComponent<MasterOutline>();
        m->subOutlineTemplate = strokeTemplate;
        m->Initialize(curves);
        return *m;
    }
    // A: (0, 0) → (30, 0), B: (30, 0) → (30, 40), sharing the corner.
    MasterOutline& Elbow() {
        return MakeOutline({SplineCurve{{{0, 0}, {30, 0}}, false}, SplineCurve{{{30, 0}, {30, 40}}, false}});
    }
};

// Strokes of 30 and 40 add up to 70, and their common box from (0, 0) to (30, 40) has its centre
// at (15, 20). Start values come from the first stroke and end values from the last, so the
// directions differ: along x at the start, along y at the end.
TEST_F(MasterOutlineTest, MeasuresTheStrokesItBuilds) {
    MasterOutline& m = Elbow();
    ASSERT_EQ(m.SubOutlineCount(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(m.GetSubOutline(i)->gameObject().Parent(), &m.gameObject());
    EXPECT_FLOAT_EQ(m.TotalLength(), 70.0f);
    EXPECT_EQ(m.Center(), Vec2(15, 20));
    EXPECT_EQ(m.Size(), Vec2(30, 40));
    EXPECT_EQ(m.GetStartPosition(), Vec2(0, 0));
    EXPECT_EQ(m.GetEndPosition(), Vec2(30, 40));
    EXPECT_EQ(m.GetStartDirection(), Vec2(1, 0));
    EXPECT_EQ(m.GetEndDirection(), Vec2(0, 1));
    EXPECT_EQ(m.CurrentSubOutlineIndex(), 0);
    EXPECT_FALSE(m.IsCompleted());
    EXPECT_EQ(m.GetDrawLength(), 0.0f);
}

// The boxes are x -5..-1, y 2..6 and x 10..12, y -4..0. Their union spans -5..12 by -4..6, hence
// size (17, 10) and centre (3.5, 1); averaging the two stroke centres would give (4, 1) instead.
// The end direction comes from the last segment alone, (12, -3) to (11, 0).
TEST_F(MasterOutlineTest, BoundsAreTheUnionOfTheStrokeBoxes) {
    MasterOutline& m =
        MakeOutline({SplineCurve{{{-5, 2}, {-1, 6}}, false}, SplineCurve{{{10, -4}, {12, -3}, {11, 0}}, false}});
    EXPECT_EQ(m.Center(), Vec2(3.5f, 1));
    EXPECT_EQ(m.Size(), Vec2(17, 10));
    EXPECT_EQ(m.GetEndDirection(), Vec2(-1, 3).Normalized());
}

// One Draw call and the state expected right after it. Once drawing has completed the outline, the
// index equals the number of strokes, so 2 means past the last stroke of the elbow.
struct Step {
    float distance;
    int index;
    float drawn;
    Vec2 position;
    bool completed;
};

// A stroke is finished by a step beyond its end, not by one that lands on it. At the even pace
// four steps of 7 reach 28, the fifth would reach 35 but is cut to 30 and moves the index to 1,
// and the sixth draws 7 of B, 37 in all. Landing on exactly 30 keeps the index at 0, so the next
// 0.5 is used up in leaving A.
TEST_F(MasterOutlineTest, StrokesAreDrawnOneAfterAnotherWithARestAtTheCorner) {
    struct SequenceCase {
        const char* name;
        std::vector<Step> steps;
    };
    const SequenceCase cases[] = {
        {"the worked example",
         {{25, 0, 25, {25, 0}, false},
          {10, 1, 30, {30, 0}, false}, // the 5 past A's end are dropped
          {40, 1, 70, {30, 40}, false},
          {0.1f, 2, 70, {30, 40}, true},
          {5, 2, 70, {30, 40}, true}}},
        {"an even pace rests one call on the corner",
         {{7, 0, 7, {7, 0}, false},
          {7, 0, 14, {14, 0}, false},
          {7, 0, 21, {21, 0}, false},
          {7, 0, 28, {28, 0}, false},
          {7, 1, 30, {30, 0}, false},
          {7, 1, 37, {30, 7}, false}}},
        {"exactly the first stroke's length stays on it",
         {{30, 0, 30, {30, 0}, false}, {0.5f, 1, 30, {30, 0}, false}, {1, 1, 31, {30, 1}, false}}},
        {"one huge step finishes only the current stroke",
         {{1000, 1, 30, {30, 0}, false}, {1000, 2, 70, {30, 40}, true}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        MasterOutline& m = Elbow();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            m.Draw(s.distance);
            EXPECT_EQ(m.CurrentSubOutlineIndex(), s.index);
            EXPECT_NEAR(m.GetDrawLength(), s.drawn, 1e-4f);
            EXPECT_NEAR(m.GetCurrentPosition().x, s.position.x, 1e-4f);
            EXPECT_NEAR(m.GetCurrentPosition().y, s.position.y, 1e-4f);
            EXPECT_EQ(m.IsCompleted(), s.completed);
        }
    }
}

// Steps of 31 and 41 overshoot A and B by 1 each and so complete both. A lone stroke keeps adding
// to its drawn length after completion, so B's unchanged length shows that the outline no longer
// passes the distance on. The outline's own sum counts a stroke up to its real length and stays at
// 70.
TEST_F(MasterOutlineTest, DrawOnACompletedOutlineChangesNothing) {
    MasterOutline& m = Elbow();
    m.Draw(31);
    m.Draw(41);
    ASSERT_TRUE(m.IsCompleted());
    const float drawnB = m.GetSubOutline(1)->GetDrawLength();
    m.Draw(5);
    EXPECT_EQ(m.GetSubOutline(1)->GetDrawLength(), drawnB);
    EXPECT_EQ(m.GetDrawLength(), 70.0f);
}

TEST_F(MasterOutlineTest, ResetReturnsEveryStrokeToUndrawn) {
    MasterOutline& m = Elbow();
    m.Draw(31);
    m.Draw(41);
    ASSERT_TRUE(m.IsCompleted());
    m.ResetState();
    EXPECT_FALSE(m.IsCompleted());
    EXPECT_EQ(m.CurrentSubOutlineIndex(), 0);
    EXPECT_EQ(m.GetDrawLength(), 0.0f);
    EXPECT_EQ(m.GetCurrentPosition(), Vec2(0, 0));
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(m.GetSubOutline(i)->IsCompleted());
        EXPECT_EQ(Reveal(*m.GetSubOutline(i)), 0.0f);
        EXPECT_FALSE(Shown(m.GetSubOutline(i)->endDot));
    }
    // This lands 12 along A only if the index and A's own walk both went back to the start.
    m.Draw(12);
    EXPECT_EQ(m.GetCurrentPosition(), Vec2(12, 0));
}

// Completion cannot be read from the index here, since it stays at 0. A forced stroke is revealed
// slightly past its end, 30.01 / 30 for A, so the reveal is compared with "greater than 1".
TEST_F(MasterOutlineTest, ForceCompletedDrawsEveryStrokeButKeepsTheIndex) {
    MasterOutline& m = Elbow();
    m.Draw(12);
    m.ForceCompleted();
    EXPECT_TRUE(m.IsCompleted());
    EXPECT_EQ(m.CurrentSubOutlineIndex(), 0);
    EXPECT_EQ(m.GetCurrentPosition(), m.GetEndPosition());
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(m.GetSubOutline(i)->IsCompleted());
        EXPECT_GT(Reveal(*m.GetSubOutline(i)), 1.0f);
        EXPECT_TRUE(Shown(m.GetSubOutline(i)->startDot));
        EXPECT_TRUE(Shown(m.GetSubOutline(i)->endDot));
    }
}

// The curve itself repeats the first point, so the length is 8 + 6 + 10 = 24 and no closing
// segment is added for the loop. The last segment runs from (8, 6) to (0, 0), and (-8, -6) / 10
// gives the direction.
TEST_F(MasterOutlineTest, AClosedOutlineStartsWhereItEnds) {
    MasterOutline& m = MakeOutline({SplineCurve{{{0, 0}, {8, 0}, {8, 6}, {0, 0}}, true}});
    EXPECT_EQ(m.GetStartPosition(), m.GetEndPosition());
    EXPECT_TRUE(m.GetSubOutline(0)->loop);
    EXPECT_FLOAT_EQ(m.TotalLength(), 24.0f);
    EXPECT_EQ(m.GetEndDirection(), Vec2(-0.8f, -0.6f));
}

TEST_F(MasterOutlineTest, MaterialAndGuideGoToEveryStroke) {
    MasterOutline& m = Elbow();
    auto decor = std::make_shared<eng::Material>("OutlineDecor");
    m.SetLineMaterial(decor);
    m.SetDotsVisible(false);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        SubOutline* s = m.GetSubOutline(i);
        EXPECT_EQ(s->gameObject().GetComponent<eng::LineRenderer>()->GetSharedMaterial(), decor);
        EXPECT_FALSE(s->gameObject().GetChild(0)->ActiveSelf());
    }
}

// The template builds a bare object, so there is no stroke to fill. With nothing to draw, the
// first Draw completes the outline and the position stays at zero.
TEST_F(MasterOutlineTest, ATemplateWithoutAStrokeIsReportedAndSkipped) {
    eng::LogCapture log;
    eng::GameObject* go = eng::GameObject::Create("Outline");
    auto* m = go->AddComponent<MasterOutline>();
    m->subOutlineTemplate = eng::Template("Empty", [](eng::GameObject&) {});
    m->Initialize(std::vector<SplineCurve>{SplineCurve{{{0, 0}, {1, 0}}, false}});
    EXPECT_TRUE(log.Contains("no SubOutline"));
    EXPECT_EQ(m->SubOutlineCount(), 0u);
    m->Draw(1);
    EXPECT_TRUE(m->IsCompleted());
    EXPECT_EQ(m->GetCurrentPosition(), Vec2(0, 0));
}

// The spline is split at a corner between two neighbours. The last point is a corner too, but it
// merely ends the second stroke, so four points give two strokes.
TEST_F(MasterOutlineTest, ASplineWithCornersIsTracedStrokeByStroke) {
    eng::GameObject* go = eng::GameObject::Create("spline");
    auto* spline = go->AddComponent<eng::Spline>();
    auto point = [](Vec2 p, eng::SplinePointKind kind, Vec2 out) {
        eng::SplinePoint sp;
        sp.kind = kind;
        sp.position = {p, 0};
        sp.outTangent = {out, 0};
        sp.inTangent = {-out.x, -out.y, 0};
        return sp;
    };
    using K = eng::SplinePointKind;
    spline->SetPoints(std::vector<eng::SplinePoint>{point({0, 0}, K::Smooth, {4, 2}), point({12, 0}, K::Corner, {0, 5}),
                                                    point({12, 14}, K::Smooth, {-3, 3}),
                                                    point({0, 20}, K::Corner, {-2, -4})},
                      false);
    spline->RebuildSamples();

    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        MasterOutline& m = MakeOutline(GameUtility::ToMultiCurves(*spline, inverse));
        ASSERT_EQ(m.SubOutlineCount(), 2u);
        EXPECT_EQ(m.GetStartPosition(), inverse ? Vec2(0, 20) : Vec2(0, 0));
        EXPECT_EQ(m.GetEndPosition(), inverse ? Vec2(0, 0) : Vec2(0, 20));
        // Strokes meet on the corner.
        EXPECT_EQ(m.GetSubOutline(0)->points.back(), Vec2(12, 0));
        EXPECT_EQ(m.GetSubOutline(1)->points.front(), Vec2(12, 0));

        float last = 0;
        int calls = 0, restsOnCorner = 0;
        // The cap on calls turns a stalled outline into a failed assertion below instead of an
        // endless loop. The corner can be compared exactly because a step beyond a stroke's end is
        // cut to the end point itself.
        while (!m.IsCompleted() && calls < 10000) {
            m.Draw(0.5f);
            ++calls;
            EXPECT_GE(m.GetDrawLength(), last);
            last = m.GetDrawLength();
            if (m.GetCurrentPosition() == Vec2(12, 0)) ++restsOnCorner;
        }
        ASSERT_TRUE(m.IsCompleted());
        EXPECT_NEAR(m.GetDrawLength(), m.TotalLength(), 1e-3f);
        EXPECT_GE(restsOnCorner, 1);
        // Each stroke drops its overshoot, so the pace needs at least one call per half unit.
        EXPECT_GE(calls, static_cast<int>(m.TotalLength() / 0.5f));
        m.gameObject().SetActive(false);
    }
}

} // namespace

namespace {

// A spline without control points gives a curve of no points: the outline is
// built, with no ends to start from, and drawing it changes nothing it should not.
TEST_F(MasterOutlineTest, ACurveWithoutPointsHasNoEndsButNoCrash) {
    // In the mixed outline the end is taken from the last curve although it is empty, so it is (0,
    // 0) and not (5, 2), where the stroke with points ends.
    MasterOutline& m = MakeOutline({SplineCurve{{}, false}});
    EXPECT_EQ(m.GetStartPosition(), (Vec2{0, 0}));
    EXPECT_EQ(m.GetEndPosition(), (Vec2{0, 0}));
    EXPECT_EQ(m.TotalLength(), 0.0f);
    MasterOutline& mixed = MakeOutline({SplineCurve{{{1, 2}, {5, 2}}, false}, SplineCurve{{}, false}});
    EXPECT_EQ(mixed.GetStartPosition(), (Vec2{1, 2}));
    EXPECT_EQ(mixed.GetEndPosition(), (Vec2{0, 0}));
}

} // namespace
