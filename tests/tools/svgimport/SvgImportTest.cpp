/*
 * Checks the way from SVG text to a finished level, stage by stage and then as a whole. The path
 * and transform parsers are tested on short strings, SvgDocument on small drawings, and
 * SvgLevelBuilder on what it makes of the parsed shapes. A shared fixture parses and builds a
 * drawing and hands the resulting JSON back as text to LevelValidator, so the importer is held to
 * the level rules. Coverage planning, companion colours and file writing have tests of their own.
 * Real drawings and input with extreme numbers come near the end.
 */
#include "engine/scene/Engine.h"
#include "game/level/LevelValidator.h"
#include "game/level/PolygonMath.h"
#include "tools/svgimport/CoveragePlanner.h"
#include "tools/svgimport/LevelFileWriter.h"
#include "tools/svgimport/Palette.h"
#include "tools/svgimport/SvgDocument.h"
#include "tools/svgimport/SvgLevelBuilder.h"
#include "tools/svgimport/SvgPathParser.h"
#include "tools/svgimport/SvgTransform.h"
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using eng::Vec2;
using nlohmann::json;
using Segment = SvgSubpath::Segment;

namespace {

constexpr float kTol = 1e-3f;

// The text names the point in the failure message. A tolerance of 0 asks for equal coordinates,
// which some callers do on purpose.
void ExpectNear(Vec2 a, Vec2 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// A line is stored as a cubic whose control points sit on its ends, so both kinds share four
// points and only the flag tells them apart. L and C write the expected segments in that form.
Segment L(Vec2 a, Vec2 b) { return {a, a, b, b, true}; }
Segment C(Vec2 a, Vec2 c1, Vec2 c2, Vec2 b) { return {a, c1, c2, b, false}; }

// ---------------------------------------------------------------- path data

struct PathCase {
    const char* name;
    const char* d;
    // One inner list per subpath, in drawing order.
    std::vector<std::vector<Segment>> subpaths;
    // Runs parallel to subpaths and is read by the same index, so it needs one entry for each of
    // them.
    std::vector<bool> closed;
};

// Names the case in failure output in place of a byte dump.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathParseTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParseTest, GivesTheSegments) {
    const PathCase& c = GetParam();
    std::vector<SvgSubpath> out;
    std::string error;
    ASSERT_TRUE(SvgPathParser::Parse(c.d, out, error)) << error;
    // The counts are asserted before the loops because the expected lists are indexed by the
    // parser's sizes; a surplus segment would otherwise read past their end.
    ASSERT_EQ(out.size(), c.subpaths.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].closed, c.closed[i]) << "subpath " << i;
        ASSERT_EQ(out[i].segments.size(), c.subpaths[i].size()) << "subpath " << i;
        for (size_t k = 0; k < out[i].segments.size(); ++k) {
            const Segment& got = out[i].segments[k];
            const Segment& want = c.subpaths[i][k];
            const std::string where = "subpath " + std::to_string(i) + " segment " + std::to_string(k);
            EXPECT_EQ(got.line, want.line) << where;
            ExpectNear(got.p0, want.p0, kTol, where + " p0");
            ExpectNear(got.c1, want.c1, kTol, where + " c1");
            ExpectNear(got.c2, want.c2, kTol, where + " c2");
            ExpectNear(got.p3, want.p3, kTol, where + " p3");
        }
    }
}

const PathCase kPathCases[] = {
    {"AbsoluteLine", "M10 20 L30 40", {{L({10, 20}, {30, 40})}}, {false}},
    {"RelativeLinesAndClose",
     "m10 20 l30 40 h5 v-10 z",
     {{L({10, 20}, {40, 60}), L({40, 60}, {45, 60}), L({45, 60}, {45, 50}), L({45, 50}, {10, 20})}},
     {true}},
    {"AbsoluteHorizontalVertical",
     "M0 0 H10 V10 H0 Z",
     {{L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), L({10, 10}, {0, 10}), L({0, 10}, {0, 0})}},
     {true}},
    {"CloseOnTheStartAddsNoSegment",
     "M0 0 L10 0 L10 10 L0 0 Z",
     {{L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), L({10, 10}, {0, 0})}},
     {true}},
    {"NumbersAfterMoveAreLines", "M0 0 10 0 10 10", {{L({0, 0}, {10, 0}), L({10, 0}, {10, 10})}}, {false}},
    {"RelativeMoveRepeatsRelativeLines", "m5 5 5 0 0 5", {{L({5, 5}, {10, 5}), L({10, 5}, {10, 10})}}, {false}},
    {"CubicAndSmoothReflects",
     "M0 0 C1 2 3 4 5 6 S9 10 11 12",
     {{C({0, 0}, {1, 2}, {3, 4}, {5, 6}), C({5, 6}, {7, 8}, {9, 10}, {11, 12})}},
     {false}},
    {"SmoothWithoutCubicUsesThePen", "M0 0 S5 5 10 0", {{C({0, 0}, {0, 0}, {5, 5}, {10, 0})}}, {false}},
    {"RelativeCubic",
     "m1 1 c1 1 2 2 3 3 s2 1 3 0",
     {{C({1, 1}, {2, 2}, {3, 3}, {4, 4}), C({4, 4}, {5, 5}, {6, 5}, {7, 4})}},
     {false}},
    {"QuadraticAndSmoothQuadratic",
     "M0 0 Q5 10 10 0 T20 0",
     {{C({0, 0}, {10.0f / 3, 20.0f / 3}, {20.0f / 3, 20.0f / 3}, {10, 0}),
       C({10, 0}, {40.0f / 3, -20.0f / 3}, {50.0f / 3, -20.0f / 3}, {20, 0})}},
     {false}},
    {"RelativeQuadratic",
     "m0 0 q5 10 10 0 t10 0",
     {{C({0, 0}, {10.0f / 3, 20.0f / 3}, {20.0f / 3, 20.0f / 3}, {10, 0}),
       C({10, 0}, {40.0f / 3, -20.0f / 3}, {50.0f / 3, -20.0f / 3}, {20, 0})}},
     {false}},
    {"CompactNumbers", "M1.5.5L-1-2l.5-.5", {{L({1.5f, 0.5f}, {-1, -2}), L({-1, -2}, {-0.5f, -2.5f})}}, {false}},
    {"Exponents", "M1e1 2E-1 L3e+0,4", {{L({10, 0.2f}, {3, 4})}}, {false}},
    {"SeveralSubpaths",
     "M0 0 L1 0 Z M5 5 L6 5",
     {{L({0, 0}, {1, 0}), L({1, 0}, {0, 0})}, {L({5, 5}, {6, 5})}},
     {true, false}},
    {"DrawingAfterCloseStartsAtTheStart",
     "M2 2 L4 2 Z L2 4",
     {{L({2, 2}, {4, 2}), L({4, 2}, {2, 2})}, {L({2, 2}, {2, 4})}},
     {true, false}},
    {"ZeroRadiusArcIsALine", "M0 0 A0 5 0 0 1 10 0", {{L({0, 0}, {10, 0})}}, {false}},
};

INSTANTIATE_TEST_SUITE_P(Commands, PathParseTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

struct ArcCase {
    const char* name;
    const char* d;
    // Centre of the circle the arc must lie on, worked out by hand from the ends, the radius and
    // the two flags.
    Vec2 center;
    float radius;
    Vec2 start, end, through; // `through` lies on the arc drawn
    // Number of cubics expected, one for each quarter turn: 2 for a half circle, 3 for 270
    // degrees, 1 for 90 degrees.
    size_t pieces;
};

void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class ArcTest : public ::testing::TestWithParam<ArcCase> {};

TEST_P(ArcTest, FollowsTheCircle) {
    const ArcCase& c = GetParam();
    std::vector<SvgSubpath> out;
    std::string error;
    ASSERT_TRUE(SvgPathParser::Parse(c.d, out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    const SvgSubpath& p = out[0];
    EXPECT_EQ(p.segments.size(), c.pieces);
    ExpectNear(p.Start(), c.start, kTol, "start");
    ExpectNear(p.End(), c.end, kTol, "end");
    // The distance to the centre cannot tell which way round the circle the arc went. Passing
    // close to the third point can: the two half circles share a centre and both ends and differ
    // only in going through (10, -10) or (10, 10).
    float closest = 1e9f;
    for (Vec2 q : p.Sample(32)) {
        // A quarter-turn cubic strays from its circle by under 0.03 % of the radius.
        EXPECT_NEAR(Vec2::Distance(q, c.center), c.radius, c.radius * 3e-4f + kTol);
        closest = std::min(closest, Vec2::Distance(q, c.through));
    }
    EXPECT_LT(closest, c.radius * 0.02f);
    // Neighbouring pieces must share the very same point, with no tolerance, so rounding leaves no
    // gap in the outline.
    for (size_t k = 1; k < p.segments.size(); ++k) ExpectNear(p.segments[k].p0, p.segments[k - 1].p3, 0.0f, "joint");
}

// Arc flags are single digits and need no separator, so "1010 0" reads as large arc 1, sweep 0,
// then x 10 and y 0. A radius of 1 cannot span a chord of 20 and grows to 10. From (0, 0) to (10,
// 10) with radius 10 there are two possible centres, (10, 0) and (0, 10), and the flags choose
// between them.
const ArcCase kArcCases[] = {
    {"HalfCircleSweep", "M0 0 A10 10 0 0 1 20 0", {10, 0}, 10, {0, 0}, {20, 0}, {10, -10}, 2},
    {"HalfCircleOtherSweep", "M0 0 A10 10 0 0 0 20 0", {10, 0}, 10, {0, 0}, {20, 0}, {10, 10}, 2},
    {"RelativeWithCompactFlags", "M5 5 a5 5 0 1010 0", {10, 5}, 5, {5, 5}, {15, 5}, {10, 10}, 2},
    {"RadiusTooSmallGrows", "M0 0 A1 1 0 0 1 20 0", {10, 0}, 10, {0, 0}, {20, 0}, {10, -10}, 2},
    {"LargeArc", "M0 0 A10 10 0 1 1 10 10", {10, 0}, 10, {0, 0}, {10, 10}, {20, 0}, 3},
    {"SmallArc", "M0 0 A10 10 0 0 1 10 10", {0, 10}, 10, {0, 0}, {10, 10}, {7.0711f, 2.9289f}, 1},
    {"RotatedEllipseCircle", "M0 0 A10 10 45 0 1 20 0", {10, 0}, 10, {0, 0}, {20, 0}, {10, -10}, 2},
};

INSTANTIATE_TEST_SUITE_P(Arcs, ArcTest, ::testing::ValuesIn(kArcCases),
                         [](const ::testing::TestParamInfo<ArcCase>& i) { return std::string(i.param.name); });

TEST(PathParse, EllipticalArcMeetsItsRadii) {
    std::vector<SvgSubpath> out;
    std::string error;
    // The ends are 40 apart, twice the x radius of 20, so the ellipse is centred on the origin and
    // its equation can be checked directly.
    ASSERT_TRUE(SvgPathParser::Parse("M-20 0 A20 10 0 0 1 20 0", out, error));
    for (Vec2 q : out[0].Sample(16)) EXPECT_NEAR(q.x * q.x / 400.0f + q.y * q.y / 100.0f, 1.0f, 2e-3f);
}

TEST(PathParse, MalformedDataKeepsWhatCameBefore) {
    struct Bad {
        const char* d;
        const char* error;
        // Subpaths left in the output after the failure. A move on its own draws nothing, so "M0 0
        // L10" keeps none.
        size_t kept;
    };
    // The reported position is a zero-based offset to where reading stopped. The X sits at offset
    // 12 and has been consumed, giving 13; the bad flag 2 is refused where it stands, at 12.
    const Bad bad[] = {
        {"M0 0 L10 10 X5", "unknown path command 'X' at character 13", 1},
        {"M0 0 L10", "expected x, y after L at character 8", 0},
        {"L10 10", "a path starts with M at character 1", 0},
        {"10 10", "expected a path command at character 0", 0},
        {"M0 0 L5 5 Z 3 3", "numbers after Z at character 12", 1},
        {"M0 0 A5 5 0 2 1 10 0", "expected rx ry rotation large-arc sweep x y after A at character 12", 0},
    };
    for (const Bad& b : bad) {
        std::vector<SvgSubpath> out;
        std::string error;
        // A false result does not mean empty output: the caller gets the error and the good
        // beginning of the path together.
        EXPECT_FALSE(SvgPathParser::Parse(b.d, out, error)) << b.d;
        EXPECT_EQ(error, b.error) << b.d;
        EXPECT_EQ(out.size(), b.kept) << b.d;
    }
}

TEST(PathParse, BasicShapes) {
    const SvgSubpath rect = SvgPathParser::Rect(1, 2, 10, 4, 0, 0);
    ASSERT_EQ(rect.segments.size(), 4u);
    EXPECT_TRUE(rect.closed);
    // The second side ends at the corner opposite the start: (1 + 10, 2 + 4) = (11, 6).
    ExpectNear(rect.segments[1].p3, {11, 6}, 0, "rect corner");
    const SvgSubpath rounded = SvgPathParser::Rect(0, 0, 10, 10, 2, 0); // ry takes rx
    // Four sides and four corner arcs. With ry left at 0 the corners would otherwise be square and
    // give only four segments.
    EXPECT_EQ(rounded.segments.size(), 8u);
    for (Vec2 q : rounded.Sample(8)) EXPECT_TRUE(q.x >= -kTol && q.x <= 10 + kTol && q.y >= -kTol && q.y <= 10 + kTol);
    const SvgSubpath circle = SvgPathParser::Ellipse(5, 5, 3, 3);
    EXPECT_EQ(circle.segments.size(), 4u);
    for (Vec2 q : circle.Sample(8)) EXPECT_NEAR(Vec2::Distance(q, {5, 5}), 3.0f, 3e-3f);
    const SvgSubpath poly = SvgPathParser::Polyline(SvgPathParser::ParsePoints("0,0 10,0 10,10 10,10"), true);
    EXPECT_EQ(poly.segments.size(), 3u); // the repeated point adds nothing, the close adds one
    // A radius of 0 either way draws nothing, and the shape comes back empty instead of flat.
    EXPECT_TRUE(SvgPathParser::Ellipse(0, 0, 0, 3).Empty());
}

// ---------------------------------------------------------------- transforms

struct TransformCase {
    const char* text;
    Vec2 in, out;
};

TEST(SvgTransformParse, ComposesRightToLeft) {
    // The rightmost operation acts on the point first. In the first case (1, 0) is turned by 90
    // degrees to (0, 1) and then moved to (10, 21). With a centre, (5, 0) lies at (0, -5) from (5,
    // 5), turns to (5, 0) and ends at (10, 5). Empty text is the identity, not an error.
    const TransformCase cases[] = {
        {"translate(10,20) rotate(90)", {1, 0}, {10, 21}},
        {"rotate(90 5 5)", {5, 0}, {10, 5}},
        {"scale(2) translate(3,4)", {1, 1}, {8, 10}},
        {"matrix(1 0 0 1 5 6) scale(2 3)", {1, 1}, {7, 9}},
        {"translate(5)", {1, 1}, {6, 1}},
        {"skewX(45)", {0, 10}, {10, 10}},
        {"skewY(45)", {10, 0}, {10, 10}},
        {" scale( -1 , 1 )translate(2 0)", {1, 0}, {-3, 0}},
        {"", {3, 4}, {3, 4}},
    };
    for (const TransformCase& c : cases) {
        SvgTransform t;
        ASSERT_TRUE(SvgTransform::Parse(c.text, t)) << c.text;
        ExpectNear(t.Apply(c.in), c.out, 1e-4f, c.text);
    }
    // A list that is not closed, too many arguments and an unknown name each make the whole text
    // fail.
    for (const char* bad : {"rotate(", "translate(1 2 3)", "spin(4)", "matrix(1,0,0,1,0,0"}) {
        SvgTransform t;
        EXPECT_FALSE(SvgTransform::Parse(bad, t)) << bad;
    }
}

TEST(SvgTransformParse, GroupsAndUseComposeInTheDocument) {
    SvgDocument doc;
    std::string error;
    ASSERT_TRUE(
        SvgDocument::Parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">
        <defs><path id="dot" d="M0 0 L1 0" stroke="red"/></defs>
        <g transform="translate(100 0)"><g transform="rotate(90)"><path transform="scale(2)" d="M1 1 L2 2" stroke="black"/></g></g>
        <use xlink:href="#dot" x="5" y="6" transform="scale(10)"/>
        <g transform="matrix(1,0,0,1,0,0"><path d="M0 0 L3 3" stroke="black"/></g>
        </svg>)svg",
                           doc, error))
        << error;
    // The path inside defs is not drawn where it stands, only through use, so three shapes remain.
    ASSERT_EQ(doc.shapes.size(), 3u);
    // From the inside out: (1, 1) is scaled to (2, 2), turned to (-2, 2) and moved to (98, 2).
    ExpectNear(doc.shapes[0].subpaths[0].Start(), {98, 2}, 1e-4f, "nested start");
    ExpectNear(doc.shapes[0].subpaths[0].End(), {96, 4}, 1e-4f, "nested end");
    EXPECT_NEAR(doc.shapes[0].strokeWidth, 2.0f, 1e-5f); // scaled with the path
    // The x and y of a use act as a translation inside its own transform, so (5, 6) is scaled by
    // 10 to (50, 60).
    ExpectNear(doc.shapes[1].subpaths[0].Start(), {50, 60}, 1e-4f, "use");
    ExpectNear(doc.shapes[2].subpaths[0].End(), {3, 3}, 1e-4f, "malformed transform ignored");
    // A broken transform costs only the transform: the path is still drawn, and the text at fault
    // is kept as a warning.
    ASSERT_FALSE(doc.warnings.empty());
    EXPECT_EQ(doc.warnings[0], "malformed transform \"matrix(1,0,0,1,0,0\"");
}

// A few hundred bytes whose <use> of <use> would walk 10^15 elements: refused, not walked.
TEST(SvgDocumentLimits, UseOfUseThatExplodesIsRefused) {
    // Builds groups in which each holds ten uses of the one before, so the drawing expands to 10
    // to the power of levels paths while its text grows by only ten elements a level.
    const auto drawing = [](int levels) {
        std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><defs>)"
                          R"(<g id="g0"><path d="M0 0 L10 0 L10 10 Z" fill="red"/></g>)";
        for (int i = 1; i <= levels; ++i) {
            svg += "<g id=\"g" + std::to_string(i) + "\">";
            for (int k = 0; k < 10; ++k) svg += "<use xlink:href=\"#g" + std::to_string(i - 1) + "\"/>";
            svg += "</g>";
        }
        return svg + "</defs><use xlink:href=\"#g" + std::to_string(levels) + "\"/></svg>";
    };
    // Three levels give 1000 shapes and must still parse, so the limit cannot be set too low. A
    // refused drawing hands back no shapes at all, not a part of them.
    const struct {
        int levels;
        bool ok;
        size_t shapes;
    } cases[] = {{1, true, 10}, {3, true, 1000}, {15, false, 0}};
    for (const auto& c : cases) {
        SvgDocument doc;
        std::string error;
        EXPECT_EQ(SvgDocument::Parse(drawing(c.levels), doc, error), c.ok) << c.levels << ": " << error;
        EXPECT_EQ(doc.shapes.size(), c.shapes) << c.levels;
        if (!c.ok) {
            // Only part of the message is matched, which leaves the limit's value free to change.
            EXPECT_NE(error.find("expands to more than"), std::string::npos) << error;
        }
    }
}

TEST(SvgStyles, AStrokeWidthPastAFloatKeepsTheInheritedOne) {
    // Too large for a float, negative, or not a plain number: each counts as if the attribute were
    // absent. The group's width of 2 then shows through, and the drawing still parses.
    for (const char* width : {"1e400", "5555555555555555555555555555555555555555", "-3", "inf", "nan"}) {
        SvgDocument doc;
        std::string error;
        ASSERT_TRUE(SvgDocument::Parse(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg"><g stroke="#000" )"
                                                   R"(stroke-width="2"><path d="M0 0 L10 0" stroke-width=")") +
                                           width + R"("/></g></svg>)",
                                       doc, error))
            << error;
        ASSERT_EQ(doc.shapes.size(), 1u) << width;
        EXPECT_EQ(doc.shapes[0].strokeWidth, 2.0f) << width;
    }
}

TEST(SvgStyles, CascadeAndPaints) {
    SvgDocument doc;
    std::string error;
    ASSERT_TRUE(SvgDocument::Parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg">
        <style>.st0{fill:#00FF00;stroke:none} #special { fill: blue }</style>
        <defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000"/><stop offset="1" style="stop-color:#0000ff"/></linearGradient>
              <linearGradient id="g2" href="#g"/></defs>
        <g fill="red" stroke="black" stroke-width="3" opacity="0.5">
          <path d="M0 0 L1 0 L1 1 Z"/>
          <path class="st0" d="M0 0 L1 0 L1 1 Z"/>
          <path id="special" class="st0" style="fill-opacity:0.5" d="M0 0 L1 0 L1 1 Z"/>
          <path fill="url(#g2)" d="M0 0 L1 0 L1 1 Z"/>
          <path fill="none" stroke="none" d="M0 0 L1 0 L1 1 Z"/>
          <path display="none" d="M0 0 L1 0 L1 1 Z"/>
        </g>
        <g style="display:none"><path d="M0 0 L1 0 L1 1 Z"/></g>
        <text>words</text>
        </svg>)svg",
                                   doc, error))
        << error;
    // Two paths of the group make no shape, the one without any paint and the one with display
    // none, and neither does the path in the hidden group.
    ASSERT_EQ(doc.shapes.size(), 4u);
    // The group's opacity of 0.5 ends up in the alpha of the colour.
    EXPECT_TRUE((doc.shapes[0].fill == eng::Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(doc.shapes[0].stroked);
    EXPECT_FLOAT_EQ(doc.shapes[0].strokeWidth, 3.0f);
    // The class rule wins over the fill and stroke inherited from the group.
    EXPECT_TRUE((doc.shapes[1].fill == eng::Color{0, 1, 0, 0.5f}));
    EXPECT_FALSE(doc.shapes[1].stroked);
    // The id rule beats the class rule, so the fill is blue. The alpha is the product of
    // fill-opacity and the group's opacity, 0.5 * 0.5 = 0.25.
    EXPECT_TRUE((doc.shapes[2].fill == eng::Color{0, 0, 1, 0.25f}));
    // A gradient becomes one flat colour, here halfway between its red and blue stops. Those stops
    // belong to "g", so the reference from "g2" has to be followed first.
    EXPECT_TRUE((doc.shapes[3].fill == eng::Color{0.5f, 0, 0.5f, 0.5f}));
    EXPECT_EQ(doc.warnings, std::vector<std::string>{"skipped a <text> element"});
}

// ---------------------------------------------------------------- levels from drawings

class BuildTest : public ::testing::Test {
protected:
    // Wraps the body in an svg element with the namespaces the tests use. ASSERT cannot be used in
    // a function that returns a value, so a failed parse is recorded and building goes on with
    // whatever the document holds.
    SvgLevelBuilder::Result Build(const std::string& body, SvgLevelBuilder::Options options = {}) {
        SvgDocument doc;
        std::string error;
        EXPECT_TRUE(SvgDocument::Parse("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                       "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">" +
                                           body + "</svg>",
                                       doc, error))
            << error;
        return SvgLevelBuilder::Build(doc, options);
    }
    // Returns a pointer into the level passed in, so that level has to outlive it, and null when
    // no object has the id. Objects without an id compare as the empty string.
    static const json* Object(const json& level, const std::string& id) {
        for (const json& o : level["objects"])
            if (o.value("id", "") == id) return &o;
        return nullptr;
    }
    // Turns the JSON points back into spline points. Tangents are optional in the file and keep
    // the default of SplinePoint when absent.
    static std::vector<eng::SplinePoint> Points(const json& spline) {
        std::vector<eng::SplinePoint> pts;
        for (const json& p : spline["points"]) {
            eng::SplinePoint sp;
            sp.kind = static_cast<eng::SplinePointKind>(p["kind"].get<int>());
            sp.position = {p["position"][0].get<float>(), p["position"][1].get<float>(), 0};
            if (p.contains("inTangent"))
                sp.inTangent = {p["inTangent"][0].get<float>(), p["inTangent"][1].get<float>(), 0};
            if (p.contains("outTangent"))
                sp.outTangent = {p["outTangent"][0].get<float>(), p["outTangent"][1].get<float>(), 0};
            pts.push_back(sp);
        }
        // A closed spline does not repeat its first point in the file; it is added here so that
        // the last segment is sampled too.
        if (spline.value("closed", false)) pts.push_back(pts.front());
        return pts;
    }
    // Samples the spline into a polygon. The last sample is the first point again and is dropped,
    // so each corner is listed once, as the polygon tests expect. Meant for closed splines: on an
    // open one the real end point would be lost.
    static std::vector<Vec2> Ring(const json& spline) {
        std::vector<Vec2> r =
            SvgLevelBuilder::SampleLikeSpline(Points(spline), true, spline.value("samplesPerSegment", 20));
        r.pop_back();
        return r;
    }
    // Checks the dumped text instead of the JSON in memory, so it sees what a reader of the file
    // would see. The icon rule is switched off because these levels carry no icon and would each
    // get a message for it.
    std::vector<std::string> Validate(const SvgLevelBuilder::Result& r) {
        LevelValidator::Options o;
        o.requireIcon = false;
        return LevelValidator::CheckLevelText(r.level.dump(), "built.json", ".", o);
    }
    eng::Engine engine;
};

TEST_F(BuildTest, RingsComeOutClockwiseWhicheverWayTheyWereDrawn) {
    // y runs down in SVG: the first square is clockwise on screen, the second counter-clockwise.
    const SvgLevelBuilder::Result r =
        Build(R"svg(<path d="M0 0 H40 V40 H0 Z" fill="#ff0000"/><path d="M60 0 V40 H100 V0 Z" fill="#00ff00"/>
                 <circle cx="50" cy="80" r="15" fill="#0000ff"/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.areaCount, 3);
    int seen = 0;
    for (const json& o : r.level["objects"]) {
        // Outlines have no coverage points and may run either way, so only the areas are looked
        // at.
        if (!o.contains("colorAreaPoints")) continue;
        ++seen;
        // With y up a negative signed area means clockwise. Turning y over reverses a ring's
        // direction, so the builder cannot simply keep the order of the drawing.
        EXPECT_LT(PolygonMath::SignedArea(Ring(o["spline"])), 0.0) << o["name"];
    }
    // Guards the loop: if no object had matched, it would have passed without checking a ring.
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(Validate(r), std::vector<std::string>{});
}

// Coordinates are written as the shortest text of their float, which reads
// back as exactly that float.
TEST_F(BuildTest, WritesCoordinatesAsTheirShortestText) {
    const SvgLevelBuilder::Result r =
        Build(R"svg(<path d="M0.1 0.2 C10.37 3.3 20.71 7.9 33.3 0.7 L40.1 40.3 Z" fill="#ff0000"/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    const std::string text = r.level.dump();
    size_t numbers = 0;
    for (size_t i = 0; i < text.size();) {
        // Picks out numbers in the raw text. A digit straight after a letter, another digit or a
        // quote belongs to a name, an id or a colour and is passed over.
        if (!(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-') ||
            (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '"'))) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                     text[end] == 'e' || text[end] == 'E' || text[end] == '-' || text[end] == '+'))
            ++end;
        const std::string number = text.substr(i, end - i);
        // Moves on before the test below can skip the token, so the scan always advances.
        i = end;
        // Counts and indices have no decimal point and are not coordinates. This also drops stray
        // digits from names such as "Area path 0".
        if (number.find('.') == std::string::npos) continue;
        ++numbers;
        // Rounds the text to the nearest float and asks for that float's shortest form. A float
        // 0.1 widened to double would be written as 0.10000000149011612 and fail here.
        const float f = std::strtof(number.c_str(), nullptr);
        char shortest[32];
        *std::to_chars(shortest, shortest + sizeof shortest, f).ptr = '\0';
        // Whole numbers keep the ".0" that marks them as reals.
        EXPECT_TRUE(number == shortest || number == std::string(shortest) + ".0") << number << " for " << shortest;
    }
    // Shows that the scan found coordinates at all, since a scanner that matched nothing would
    // pass in silence.
    EXPECT_GT(numbers, 10u);
}

TEST_F(BuildTest, FitsTheFrameWithYUp) {
    const SvgLevelBuilder::Result r = Build(R"svg(<rect x="1000" y="500" width="200" height="100" fill="red"/>
                                               <rect x="1000" y="500" width="20" height="20" fill="blue"/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f}, small{};
    for (const json& o : r.level["objects"])
        if (o.contains("colorAreaPoints"))
            for (Vec2 p : Ring(o["spline"])) {
                mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
                mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
                // Keeps the last corner visited. Any corner will do: the square takes 20 of the
                // 200 by 100 units, so the whole of it stays left of and above the centre.
                if (o["name"] == "Area rect 1") small = p;
            }
    SvgLevelBuilder::Options defaults;
    EXPECT_NEAR(mx.x - mn.x, 2 * defaults.halfWidth, 1e-3f); // fitted by width
    EXPECT_NEAR(mn.x + mx.x, 0.0f, 1e-3f);                   // centred
    EXPECT_NEAR(mn.y + mx.y, 0.0f, 1e-3f);
    EXPECT_GT(small.y, 0.0f); // the drawing's top-left square is at the top left of the level
    EXPECT_LT(small.x, 0.0f);
}

TEST_F(BuildTest, CornersWhereThePathTurnsSharply) {
    // A square (four sharp corners) and a circle made of four smooth arcs.
    const SvgLevelBuilder::Result r = Build(
        R"svg(<path d="M0 0 H40 V40 H0 Z" fill="#ff0000" stroke="#000"/><circle cx="100" cy="20" r="20" fill="#ffff00" stroke="#000"/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    int squares = 0, circles = 0;
    for (const json& id : r.level["outlineSplines"]) {
        const json* o = Object(r.level, id.get<std::string>());
        ASSERT_NE(o, nullptr);
        int corners = 0;
        // Kind 1 is the corner kind. The square must have exactly four, so a corner added along a
        // side fails as much as one that is missing.
        for (const json& p : (*o)["spline"]["points"]) corners += p["kind"].get<int>() == 1;
        // The names carry the element's tag, which tells the square, drawn as a path, from the
        // circle.
        const bool square = (*o)["name"].get<std::string>().find("path") != std::string::npos;
        if (square) {
            ++squares;
            EXPECT_EQ(corners, 4);
        } else {
            ++circles;
            EXPECT_EQ(corners, 0);
        }
    }
    EXPECT_EQ(squares, 1);
    EXPECT_EQ(circles, 1);
}

TEST_F(BuildTest, DecorGroupsMarkersAndSeveralPolygons) {
    const SvgLevelBuilder::Result r = Build(R"svg(
        <path id="body" d="M0 0 H100 V100 H0 Z" fill="#ff8800" stroke="#000"/>
        <path id="eyes" d="M20 20 H35 V35 H20 Z M65 20 H80 V35 H65 Z" fill="#ffffff" stroke="#000" data-level-order="7"
              data-level-colors="#111111,#222222,#333333"/>
        <path id="mouth" d="M20 70 Q50 90 80 70" fill="none" stroke="#000" data-level-inverse="1"/>
        <g id="decor-details"><path d="M40 50 L60 50" stroke="#000" fill="none"/><rect x="45" y="55" width="10" height="8" fill="#00ff00"/></g>
        <g inkscape:label="decor-sprite star"><circle cx="90" cy="90" r="5" fill="#ffff00"/></g>
        <path d="M0 0 H10 V10 Z" fill="red" data-level-skip=""/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    const json& l = r.level;
    // Body and eyes make the two areas: the mouth has no fill, the green rectangle is decor, the
    // star becomes a sprite and the last path is skipped.
    EXPECT_EQ(r.areaCount, 2);
    EXPECT_EQ(r.decorAreaCount, 1);
    ASSERT_EQ(r.sprites.size(), 1u);
    ASSERT_EQ(l["decorSpriteRenderers"].size(), 1u);
    const json* sprite = Object(l, l["decorSpriteRenderers"][0].get<std::string>());
    ASSERT_NE(sprite, nullptr);
    // The level refers to the sprite by the same path that the result gives for its picture, so
    // the file written later is the one the level looks for.
    EXPECT_EQ((*sprite)["spriteRenderer"]["sprite"], r.sprites[0].path);
    EXPECT_GT(r.sprites[0].picture->GetPixel(r.sprites[0].picture->Width() / 2, r.sprites[0].picture->Height() / 2).a,
              0.9f);

    const json* eyes = nullptr;
    const json* decorArea = nullptr;
    for (const json& o : l["objects"]) {
        if (o["name"] == "Area eyes") eyes = &o;
        // With a start position of 0, rfind tests only the beginning of the name.
        if (o["name"].get<std::string>().rfind("Decor area", 0) == 0) decorArea = &o;
    }
    ASSERT_NE(eyes, nullptr);
    ASSERT_EQ((*eyes)["children"].size(), 1u); // the second eye is a child polygon
    EXPECT_EQ((*eyes)["colorAreaPoints"]["order"], 7);
    EXPECT_EQ((*eyes)["colorAreaPoints"]["colorA"], "#111111");
    EXPECT_EQ((*eyes)["colorAreaPoints"]["colorC"], "#333333");
    ASSERT_NE(decorArea, nullptr);
    // A decor area is filled but not coloured by the player, so it carries no coverage points.
    EXPECT_FALSE(decorArea->contains("colorAreaPoints"));

    bool inverseMouth = false, decorLine = false;
    // The loop also passes the outlines of the body and the eyes; only the mouth asked for the
    // inverse setting.
    for (const json& id : l["outlineSplines"])
        if (const json* o = Object(l, id.get<std::string>()); o && (*o)["name"] == "Outline mouth")
            inverseMouth = o->contains("outlineConfig") && (*o)["outlineConfig"]["inverse"] == true;
    for (const json& id : l["decorOutlineSplines"])
        decorLine = decorLine || Object(l, id.get<std::string>()) != nullptr;
    EXPECT_TRUE(inverseMouth);
    EXPECT_TRUE(decorLine);
    for (const json& o : l["objects"])
        EXPECT_EQ(o["name"].get<std::string>().find("path 5"), std::string::npos); // skipped
}

TEST_F(BuildTest, HiddenPartsMakeNoLinesAndNoPoints) {
    // A big square with a smaller one on top covering its middle.
    const SvgLevelBuilder::Result r =
        Build(R"svg(<path d="M0 0 H100 V100 H0 Z" fill="#ff0000"/><path d="M20 20 H80 V80 H20 Z" fill="#0000ff"/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    // The visible square on top, kept as a ring so that the points of the lower one can be tested
    // against it.
    std::vector<Vec2> top;
    for (const json& o : r.level["objects"])
        if (o["name"] == "Area path 1") top = Ring(o["spline"]);
    ASSERT_FALSE(top.empty());
    for (const json& o : r.level["objects"]) {
        if (o["name"] != "Area path 0") continue;
        for (const json& p : o["colorAreaPoints"]["points"]) {
            const Vec2 q{p[0].get<float>(), p[1].get<float>()};
            // Contains alone would also reject a point lying on the shared edge through rounding,
            // so only points more than 0.5 inside the upper square count as hidden.
            EXPECT_FALSE(PolygonMath::Contains(top, q) && PolygonMath::DistanceToRing(top, q) > 0.5)
                << q.x << ", " << q.y;
        }
    }
    // Neither path has a stroke, so the lines come from the edges of the fills.
    EXPECT_EQ(r.outlineCount, 2); // each square's edge once
    EXPECT_EQ(Validate(r), std::vector<std::string>{});
}

TEST(PaletteCompanions, DifferFromTheBaseAndStayInRange) {
    // White and the near-black grey have no saturation, so turning their hue changes nothing; a
    // companion that relied on hue alone would fail on them.
    for (eng::Color base : {eng::Color{0.9f, 0.2f, 0.2f}, eng::Color{0.2f, 0.6f, 0.3f}, eng::Color{0.1f, 0.1f, 0.5f},
                            eng::Color{1, 1, 1}, eng::Color{0.05f, 0.05f, 0.05f}, eng::Color{0.95f, 0.85f, 0.3f}}) {
        eng::Color b, c;
        Palette::Companions(base, b, c);
        for (eng::Color x : {b, c}) {
            // Differences are summed over the channels: a change of 0.06 in each passes with 0.18,
            // a change of 0.04 fails with 0.12.
            EXPECT_GT(std::fabs(x.r - base.r) + std::fabs(x.g - base.g) + std::fabs(x.b - base.b), 0.15f);
            for (float v : {x.r, x.g, x.b}) {
                EXPECT_GE(v, 0.0f);
                EXPECT_LE(v, 1.0f);
            }
        }
        // The two companions also have to differ from each other, not only from the base.
        EXPECT_GT(std::fabs(b.r - c.r) + std::fabs(b.g - c.g) + std::fabs(b.b - c.b), 0.1f);
        // Going to HSV and back must return the same colour, which the greys test as well, where
        // the hue has no meaning.
        const eng::Color back = Palette::FromHsv(Palette::ToHsv(base));
        EXPECT_NEAR(back.r, base.r, 1e-4f);
        EXPECT_NEAR(back.g, base.g, 1e-4f);
        EXPECT_NEAR(back.b, base.b, 1e-4f);
    }
}

// ---------------------------------------------------------------- coverage

struct CoverageCase {
    const char* name;
    // The area is all of these polygons together; they need not touch.
    std::vector<std::vector<Vec2>> rings;
    // Polygons lying on top of the area. What they cover is not visible, so it needs no points and
    // may hold none.
    std::vector<std::vector<Vec2>> occluders;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

// Corners are listed clockwise with y up, like the area rings of a level.
std::vector<Vec2> Box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}; }
std::vector<Vec2> Circle(Vec2 c, float r) {
    std::vector<Vec2> out;
    for (int k = 0; k < 64; ++k) {
        // The minus sign makes the angle fall, so the circle runs clockwise like Box. At k = 16
        // the angle is a quarter turn down, directly below the centre.
        const float a = -2.0f * 3.14159265f * static_cast<float>(k) / 64.0f;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

class CoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageTest, EveryVisibleSpotIsWithinReachOfAPoint) {
    const CoverageCase& c = GetParam();
    CoveragePlanner::Region region{c.rings, c.occluders};
    const std::vector<Vec2> points = CoveragePlanner::CoveragePoints(region);
    ASSERT_FALSE(points.empty());
    // A point under an occluder or outside the rings would be a spot the player cannot see.
    for (Vec2 p : points) EXPECT_TRUE(CoveragePlanner::Visible(region, p)) << p.x << ", " << p.y;
    // Sample-check the property on a grid finer than the planner's own.
    double visible = 0.0;
    // Steps of 0.5 are exact in a float, so the loops land on 80 itself, 321 values each way. The
    // square has to contain each shape in the table; spots beyond it would go unchecked.
    for (float y = -80; y <= 80; y += 0.5f)
        for (float x = -80; x <= 80; x += 0.5f) {
            const Vec2 q{x, y};
            if (!CoveragePlanner::Visible(region, q)) continue;
            // Each spot stands for a square of 0.5 by 0.5, so the sum approaches the visible area
            // and feeds the limit on the number of points.
            visible += 0.25;
            float nearest = 1e9f;
            for (Vec2 p : points) nearest = std::min(nearest, Vec2::Distance(p, q));
            // ASSERT stops at the first bare spot; EXPECT could report thousands for a single gap.
            ASSERT_LE(nearest, CoveragePlanner::kReach) << "spot " << x << ", " << y;
        }
    // Not a carpet of points either: about one per grid cell, plus the edges.
    EXPECT_LE(static_cast<double>(points.size()),
              visible / (CoveragePlanner::kSpacing * CoveragePlanner::kSpacing) * 1.5 + 6.0);
    // The start point must be visible even where there is barely any room, as in the strips that
    // are only 3 wide.
    const Vec2 start = CoveragePlanner::StartPoint(region);
    EXPECT_TRUE(CoveragePlanner::Visible(region, start));
}

// Widths go from roomy to very thin. The frame around the occluder leaves a band of 40 - 37 = 3
// units on each side, and the tiny box is 3 by 2.
const CoverageCase kCoverageCases[] = {
    {"Square", {Box(-20, -20, 20, 20)}, {}},
    {"ThinBar", {Box(-40, -2, 40, 2)}, {}},
    {"LShape", {{{-30, -30}, {-30, 30}, {-10, 30}, {-10, -10}, {30, -10}, {30, -30}}}, {}},
    {"Circle", {Circle({5, 5}, 25)}, {}},
    {"TwoPolygons", {Box(-50, -10, -30, 10), Box(30, -10, 50, 10)}, {}},
    {"RingUnderAnOccluder", {Box(-40, -40, 40, 40)}, {Box(-30, -30, 30, 30)}},
    {"Tiny", {Box(0, 0, 3, 2)}, {}},
    // Too narrow for any inset grid point: only the gap filling covers these.
    {"NarrowStrip", {Box(-40, -1.5f, 40, 1.5f)}, {}},
    {"ThinFrameAroundAnOccluder", {Box(-40, -40, 40, 40)}, {Box(-37, -37, 37, 37)}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, CoverageTest, ::testing::ValuesIn(kCoverageCases),
                         [](const ::testing::TestParamInfo<CoverageCase>& i) { return std::string(i.param.name); });

TEST(CoverageStart, IsTheMostOpenSpot) {
    CoveragePlanner::Region square{{Box(-20, -20, 20, 20)}, {}};
    const Vec2 s = CoveragePlanner::StartPoint(square);
    // The exact middle is the best spot; 1.5 leaves room for a search on a grid that does not hit
    // it.
    EXPECT_LT(Vec2::Distance(s, {0, 0}), 1.5f);
    CoveragePlanner::Region l{{{{-30, -30}, {-30, 30}, {-10, 30}, {-10, -10}, {30, -10}, {30, -30}}}, {}};
    // Halfway across an arm is 10 from both sides, so asking for 9 rules out a spot near an edge
    // and still allows for a coarse search.
    EXPECT_GE(CoveragePlanner::Clearance(l, CoveragePlanner::StartPoint(l)), 9.0f); // the arms are 20 wide
}

// ---------------------------------------------------------------- real drawings

struct RealFile {
    const char* file;
    // Title and author are compared letter for letter with the drawing's own metadata, so they
    // keep its spelling, mistakes included.
    const char* title;
    const char* author;
};

void PrintTo(const RealFile& f, std::ostream* os) { *os << f.file; }

// BuildTest is already a Test, so only the parameter interface is added. Deriving from
// TestWithParam as well would bring in a second Test base.
class RealDrawingTest : public BuildTest, public ::testing::WithParamInterface<RealFile> {};

TEST_P(RealDrawingTest, ImportsIntoAValidLevel) {
    const RealFile& f = GetParam();
    SvgDocument doc;
    std::string error;
    // The fixtures are read from the source tree, so the test does not depend on the folder it is
    // started in.
    ASSERT_TRUE(SvgDocument::Load(std::string(SB_SOURCE_DIR) + "/tests/tools/fixtures/" + f.file, doc, error)) << error;
    EXPECT_EQ(doc.title, f.title);
    EXPECT_EQ(doc.creator, f.author);
    const SvgLevelBuilder::Result r = SvgLevelBuilder::Build(doc, {});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_GE(r.outlineCount, 1);
    EXPECT_GE(r.areaCount, 1);
    // The author has to survive all the way into the level, where the credit is read.
    EXPECT_EQ(r.level["credit"]["author"], f.author);
    // The same rules as for hand-made levels, apart from the icon, must hold for drawings nobody
    // simplified for the importer.
    EXPECT_EQ(Validate(r), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealDrawingTest,
                         ::testing::Values(RealFile{"apple_bw.svg", "Apple (B and W)", "Gerald G."},
                                           RealFile{"pear_simple_bw.svg", "R16 sibmission", "Gerald G."},
                                           RealFile{"small_house_01.svg", "small house", "Andreas Nilsson"},
                                           RealFile{"baby_tux_01.svg", "Baby Tux", "Rory McCann"},
                                           RealFile{"jonathon_s_duck_01.svg", "Jonathon's Duck", "Jonathon Love"}),
                         [](const ::testing::TestParamInfo<RealFile>& i) {
                             // Test names allow only letters, digits and underscores, so the dot
                             // is replaced: apple_bw.svg becomes apple_bw_svg. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string n = i.param.file;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace

// ---------------------------------------------------------------- hostile drawings

namespace {

// A drawing's numbers beyond float range are malformed data: the path keeps
// what came before (and UBSan sees no float-to-int overflow on the way).
TEST(PathParse, NumbersBeyondFloatRangeAreMalformed) {
    std::vector<SvgSubpath> out;
    std::string error;
    EXPECT_FALSE(SvgPathParser::Parse("M0 0 L10 10 Z M1e400 0 L5 5", out, error));
    // The subpath closed before the huge number is complete and stays; the one that starts with it
    // does not.
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    EXPECT_FALSE(SvgPathParser::Parse("M0 0 A1e400 5 0 0 1 10 0", out, error));
}

TEST_F(BuildTest, HugeNumbersLeaveTheRestOfTheDrawing) {
    const SvgLevelBuilder::Result r = Build(R"svg(<path d="M0 0 H40 V40 H0 Z" fill="#ff0000"/>
        <path d="M50 0 L1e400 0 L50 40 Z" fill="#00ff00"/><rect x="0" y="50" width="1e400" height="10" fill="#0000ff"/>
        <g transform="scale(1e400)"><path d="M0 0 H40 V40 H0 Z" fill="#00ffff"/></g>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    // A lower bound on purpose: the good square must survive, but what becomes of the damaged
    // elements is left open as long as the level passes the validator.
    EXPECT_GE(r.areaCount, 1);
    EXPECT_EQ(Validate(r), std::vector<std::string>{});
}

// A stroked loop of one segment once came out as a closed spline of one point.
TEST_F(BuildTest, AOneSegmentLoopIsWrittenAsTwoHalves) {
    const SvgLevelBuilder::Result r = Build(R"svg(<path d="M0 0 H40 V40 H0 Z" fill="#ff0000"/>
        <path d="M10 10 C 30 -10 30 30 10 10 Z" fill="none" stroke="#000000" stroke-width="1"/>)svg");
    ASSERT_TRUE(r.ok()) << r.error;
    for (const json& o : r.level["objects"])
        if (o["spline"].value("closed", false)) {
            // The loop is a single cubic that starts and ends at (10, 10). A closed spline needs
            // two points to have any length between them, hence the split into halves.
            EXPECT_GE(o["spline"]["points"].size(), 2u) << o["name"];
        }
    EXPECT_EQ(Validate(r), std::vector<std::string>{});
}

// Each of 12 squares hides a smaller one drawn before it; leaving squares out
// shows what they hid, and the limit must still hold after that.
TEST_F(BuildTest, MaxAreasHoldsWhenLeavingOutUncoversMore) {
    std::string body;
    for (int i = 0; i < 12; ++i) {
        // The grid step of 30 is more than the largest side, 12 + 11 = 23, so the pairs stay clear
        // of one another. In each pair the smaller square is inset by 2 on all sides and so is
        // completely hidden.
        const int x = (i % 4) * 30, y = (i / 4) * 30, side = 12 + i;
        // i + 10 always has two digits, which keeps the colour at six hex digits and gives every
        // square a colour of its own.
        body += "<rect x=\"" + std::to_string(x + 2) + "\" y=\"" + std::to_string(y + 2) + "\" width=\"" +
                std::to_string(side - 4) + "\" height=\"" + std::to_string(side - 4) + "\" fill=\"#33" +
                std::to_string(10 + i) + "cc\"/>";
        body += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" fill=\"#cc" +
                std::to_string(10 + i) + "33\"/>";
    }
    for (int limit : {4, 8, 10}) {
        SCOPED_TRACE(limit);
        SvgLevelBuilder::Options o;
        o.maxAreas = limit;
        const SvgLevelBuilder::Result r = Build(body, o);
        ASSERT_TRUE(r.ok()) << r.error;
        // The count must meet the limit exactly: dropping too many areas is as wrong as keeping
        // the squares that came to light. Twelve large squares are visible at the start, so each
        // limit tried really bites.
        EXPECT_EQ(r.areaCount, limit);
    }
}

TEST(LevelFileWriterText, NonUtf8TextIsReadAsLatin1) {
    // A Latin-1 byte from 0x80 up becomes two bytes, so e9 turns into c3 a9. In these literals the
    // letter after a hex escape must not be a hex digit, or the compiler would read it as part of
    // the escape.
    EXPECT_EQ(LevelFileWriter::ToUtf8("Caf\xe9 cr\xe8me"), "Caf\xc3\xa9 cr\xc3\xa8me");
    EXPECT_EQ(LevelFileWriter::ToUtf8("d\xc3\xa9j\xc3\xa0 UTF-8"), "d\xc3\xa9j\xc3\xa0 UTF-8"); // already UTF-8: kept
    // In turn: an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short and a
    // byte that UTF-8 does not use. A check of the lead bytes alone would let the first four
    // through or read past the end.
    for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\xff"})
        EXPECT_FALSE(LevelFileWriter::IsUtf8(bad)) << bad;
    // Puts Latin-1 bytes into a value, a value nested in an array and a key, since the conversion
    // has to reach all three.
    const nlohmann::json level = {{"name", "Pomme \xe0 la"}, {"objects", {{{"name", "id\xb0"}}}}, {"k\xe9y", 1}};
    const std::string text = LevelFileWriter::Text(level); // the dump would throw on the raw bytes
    const nlohmann::json back = nlohmann::json::parse(text);
    EXPECT_EQ(back["name"], "Pomme \xc3\xa0 la");
    EXPECT_EQ(back["objects"][0]["name"], "id\xc2\xb0");
    EXPECT_TRUE(back.contains("k\xc3\xa9y"));
}

TEST(LevelFileWriterFile, ReplacesWholeOrLeavesTheOldFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sb_level_writer";
    // Clears what an aborted run may have left, because the test counts the files in this folder
    // at the end.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "level.json").string();
    std::string error;
    ASSERT_TRUE(LevelFileWriter::Write(path, "{\"old\": 1}\n", error)) << error;
    // The second write goes over an existing file, which has to be replaced in full and not
    // appended to.
    ASSERT_TRUE(LevelFileWriter::Write(path, "{\"new\": 2}\n", error)) << error;
    auto read = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(path), "{\"new\": 2}\n");
    // The target cannot be replaced (a folder holds its name): an error, nothing left behind.
    const std::string folder = (dir / "taken.json").string();
    // The folder is given something inside, since an empty one might be replaced on some systems.
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_FALSE(LevelFileWriter::Write(folder, "{}", error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    // No place to write the temporary file: an error, the old level whole.
    EXPECT_FALSE(LevelFileWriter::Write((dir / "missing" / "level.json").string(), "{}", error));
    EXPECT_EQ(read(path), "{\"new\": 2}\n");
    size_t files = 0;
    // The folder "taken.json" is not a regular file and is not counted, so the 1 expected below is
    // level.json alone.
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary file stays
    std::filesystem::remove_all(dir);
}

} // namespace
