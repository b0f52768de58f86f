/*
 * Checks the two ways of shaping a tween over time: the fixed ease functions and the curves built
 * from keys. Both are pure evaluations here, with no engine or frames, so most tests are tables of
 * a time and the value expected for it. The tables work in normalised time and value, except for a
 * few curves with other ranges.
 */
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace eng;

namespace {

// A hand-kept list: an ease missing here skips the end point and clamping checks below.
constexpr Ease kAllEases[] = {Ease::Linear,   Ease::InQuad,     Ease::OutQuad,  Ease::InOutQuad, Ease::InCubic,
                              Ease::OutCubic, Ease::InOutCubic, Ease::InSine,   Ease::OutSine,   Ease::InOutSine,
                              Ease::InBack,   Ease::OutBack,    Ease::InOutBack};

TEST(Ease, EveryEaseStartsAtZeroEndsAtOneAndClampsTime) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_NEAR(EaseValue(e, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(EaseValue(e, 1.0f), 1.0f, 1e-6f);
        // Compared exactly, since a clamped time should run the same arithmetic as the end point
        // itself.
        EXPECT_EQ(EaseValue(e, -0.5f), EaseValue(e, 0.0f));
        EXPECT_EQ(EaseValue(e, 1.5f), EaseValue(e, 1.0f));
    }
}

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

TEST(Ease, ValuesAtKnownTimes) {
    const double pi = 3.14159265358979323846;
    // The expected values follow from the formulas: OutQuad at 0.1 is 1 - 0.9 * 0.9 = 0.19, and
    // InOutCubic at 0.25 is 4 * 0.25^3 = 0.0625.
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.1f, 0.19f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InSine, 0.5f, static_cast<float>(1.0 - std::cos(pi / 4.0))},
        {Ease::OutSine, 0.5f, static_cast<float>(std::sin(pi / 4.0))},
        {Ease::InOutSine, 0.25f, static_cast<float>((1.0 - std::cos(pi / 4.0)) / 2.0)},
        {Ease::InOutSine, 0.5f, 0.5f},
        // Back overshoots past 1 on the way out, dips below 0 on the way in.
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ease " << static_cast<int>(c.ease) << " t " << c.t);
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(Ease, DefaultIsOutQuad) { EXPECT_EQ(kDefaultEase, Ease::OutQuad); }

struct CurveCase {
    const char* name;
    AnimationCurve curve;
    float t;
    float expected;
};

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndHoldsOutsideKeys) {
    const float inf = std::numeric_limits<float>::infinity();
    // Linear(0, 2, 2, 6) rises 4 over 2 time units, so at 1.5 it gives 2 + 1.5 * 2 = 5. An
    // infinite tangent makes a step: the left key's value holds right up to the next key, hence 0
    // at 0.9.
    const CurveCase cases[] = {
        {"empty", AnimationCurve{}, 0.3f, 0.0f},
        {"linear mid", AnimationCurve::Linear(0, 0, 1, 1), 0.3f, 0.3f},
        {"linear scaled", AnimationCurve::Linear(0, 2, 2, 6), 1.5f, 5.0f},
        {"before first key", AnimationCurve::Linear(0.2f, 1, 1, 3), 0.0f, 1.0f},
        {"after last key", AnimationCurve::Linear(0, 1, 1, 3), 4.0f, 3.0f},
        // Flat tangents: smoothstep 3s^2 - 2s^3.
        {"ease in out quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"on a middle key", AnimationCurve{{0, 0}, {0.5f, 0.8f}, {1, 1}}, 0.5f, 0.8f},
        {"stepped", AnimationCurve{{0, 0, 0, inf}, {1, 1, inf, 0}}, 0.9f, 0.0f},
        {"unsorted keys", AnimationCurve{{1, 1, 1, 1}, {0, 0, 1, 1}}, 0.4f, 0.4f},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f);
    }
}

TEST(AnimationCurve, AddKeyKeepsTimeOrder) {
    AnimationCurve c = AnimationCurve::Linear(0, 0, 1, 1);
    // Added last but timed between the two existing keys, so it has to land at index 1.
    c.AddKey({0.5f, 2.0f, 0.0f, 0.0f});
    ASSERT_EQ(c.Length(), 3u);
    EXPECT_EQ(c.Keys()[1].time, 0.5f);
    EXPECT_NEAR(c.Evaluate(0.5f), 2.0f, 1e-6f);
}

} // namespace
