/*
 * Edits copies of one good level and checks that the validator answers each with exactly the
 * expected messages. A case's function changes the JSON, the fixture writes it beside a real icon
 * in a temporary folder, and both LevelValidator and the game's LevelTemplateReader read that same
 * file. The two must agree on the first message, except for cases marked as authoring rules, which
 * the game accepts. The catalogue tests reuse the fixture for lists of levels, and the last one
 * measures the shipped levels against the validator's limits.
 */
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelController.h"
#include "game/level/LevelTemplateReader.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include <algorithm>
#include <cstdio>
#include "game/level/LevelValidator.h"
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// A level that passes every check: a square outline, the same square as an
// area with one coverage point, an icon.
json GoodLevel() {
    // Both rings run up, right and down from the bottom left corner, which is clockwise with y up,
    // as areas must. The icon name matches the file that SetUp copies into the test folder;
    // without that file the level would not be a clean starting point.
    return json::parse(R"({
      "format": 1, "name": "Square", "icon": "icon.png",
      "outlineSplines": ["line"], "colorSplines": ["area"],
      "objects": [
        {"name": "Line", "id": "line", "spline": {"closed": true, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]}},
        {"name": "Area", "id": "area", "spline": {"closed": true, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]},
         "colorAreaPoints": {"startPoint": [0, 0], "points": [[0, 0], [5, 5]]}}
      ]})");
}

// Returns a reference into the level, so edits through it change the level itself. Index 0 is the
// outline "Line" and index 1 the area "Area"; the cases rely on that order. On a non-const json a
// missing key is created, which lets cases add fields by plain assignment.
json& Obj(json& level, size_t i) { return level["objects"][i]; }
json& AreaPoints(json& level) { return Obj(level, 1)["colorAreaPoints"]; }

struct BrokenCase {
    const char* name;
    std::function<void(json&)> breakIt;
    // The full list in the order reported. An empty list means the level must pass, in the
    // validator and in the game.
    std::vector<std::string> messages; // "<file>" stands for the level's path
    bool authoring = false;            // a rule of levelcheck only: the game plays such a level
};

// GoogleTest finds this by argument lookup and prints the case name on a failure; without it the
// struct would be shown as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class LevelValidatorTest : public ::testing::TestWithParam<BrokenCase> {
protected:
    void SetUp() override {
        // For a parameterised test the name holds a slash, as in ReportsTheFault/NoIcon, so the
        // folder is nested and create_directories is needed to make both levels. A name per test
        // keeps tests that run at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("sb_levelcheck_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        // A folder left by an aborted run may still hold the icon, and a plain copy would fail on
        // the existing file.
        std::filesystem::copy_file(std::string(SB_SOURCE_DIR) + "/content/levels/sprites/bubble.png", dir / "icon.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the path.
        std::ofstream(path) << text;
        return path;
    }
    static std::vector<std::string> Expand(const std::vector<std::string>& in, const std::string& file) {
        std::vector<std::string> out;
        for (std::string m : in) {
            for (size_t at; (at = m.find("<file>")) != std::string::npos;) m.replace(at, 6, file);
            out.push_back(m);
        }
        return out;
    }

    std::filesystem::path dir;
    eng::Engine engine;
    LevelValidator::Options options;
};

TEST_P(LevelValidatorTest, ReportsTheFault) {
    const BrokenCase& c = GetParam();
    json level = GoodLevel();
    c.breakIt(level);
    const std::string path = Write("level.json", level.dump(1));
    const std::vector<std::string> expected = Expand(c.messages, path);
    // The whole lists are compared, so an extra message, a missing one or a changed order fails
    // the case as well as a wrong text.
    EXPECT_EQ(LevelValidator::CheckLevelFile(path, options), expected);
    // The game's reader refuses the same levels with the same first message.
    const LevelTemplateReader::Result game = LevelTemplateReader::ReadFile(path);
    if (expected.empty() || c.authoring) {
        EXPECT_TRUE(game.ok()) << game.error;
    } else {
        // The reader reports a single error, so only the first expected message is compared. A
        // case with several messages therefore has to list first the one the game gives.
        EXPECT_EQ(game.error, expected.front());
        EXPECT_FALSE(static_cast<bool>(game.level));
    }
}

// n shorthand corner points on a zigzag (every one a corner of the stroke).
json Zigzag(size_t n, float y0) {
    // The x values rise from -40 and stay below 40, while y switches between y0 and y0 + 1. Four
    // points give x -40, -20, 0 and 20. No two points coincide, and n points make n - 1 strokes.
    json pts = json::array();
    for (size_t i = 0; i < n; ++i)
        pts.push_back(
            json::array({-40.0 + 80.0 * static_cast<double>(i) / static_cast<double>(n), y0 + (i % 2 ? 1.0 : 0.0)}));
    return pts;
}

// A spline nested `depth` objects deep, each scaling by `scale`.
json Nest(json spline, int depth, double scale) {
    // Wraps from the inside out: the spline's own object has the id "deep", and each turn puts the
    // node so far into the children of a new parent. The scales multiply, so a depth of 3 with
    // scale 10 enlarges the spline 1000 times.
    json node = {{"name", "Deep"}, {"id", "deep"}, {"spline", std::move(spline)}};
    for (int i = 0; i < depth; ++i)
        node = {{"name", "N" + std::to_string(i)}, {"scale", scale}, {"children", json::array({node})}};
    return node;
}

// These prefixes have to stand above kBrokenCases, because globals of one source file are
// initialised in the order they are written and the table joins them into its messages.
const std::string kArea = "<file>: object \"Area\" (colorSplines[0]): ";
const std::string kLine = "<file>: object \"Line\" (outlineSplines[0]): ";

const BrokenCase kBrokenCases[] = {
    {"GoodLevelPasses", [](json&) {}, {}},
    {"ConcaveClockwiseRingPasses",
     [](json& l) {
         // An L shape whose notch is the upper right quarter. The good level's coverage point (5,
         // 5) would fall into that notch, so the points are replaced; the start point (0, 0) stays
         // and is now a corner of the ring.
         Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[-10,10],[0,10],[0,0],[10,0],[10,-10]]");
         AreaPoints(l)["points"] = json::parse("[[-5, -5], [-5, 5], [5, -5]]");
     },
     {}},
    {"StartPointOnTheEdgePasses",
     [](json& l) {
         // The right edge runs along x = 10, so this point lies exactly on it; the edge counts as
         // inside.
         AreaPoints(l)["startPoint"] = json::array({10, 3});
     },
     {}},
    {"NoColourableArea",
     [](json& l) { Obj(l, 1).erase("colorAreaPoints"); },
     {"<file>: (level): colorSplines: a level needs at least one colourable area (a colour spline with "
      "colorAreaPoints)"}},
    {"NoCoveragePoints",
     [](json& l) { AreaPoints(l)["points"] = json::array(); },
     {kArea + "colorAreaPoints.points: a colourable area needs at least one coverage point"}},
    {"CounterClockwiseRing",
     [](json& l) { Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[10,-10],[10,10],[-10,10]]"); },
     {kArea + "spline: the ring runs counter-clockwise; areas must run clockwise (y up), or they draw nothing"}},
    {"CounterClockwiseDecorAreaIsCheckedToo",
     [](json& l) {
         // The new area takes index 1 in colorSplines, which the message names. It has no
         // colorAreaPoints and cannot be coloured, yet its winding is still checked.
         l["colorSplines"].push_back("decor");
         l["objects"].push_back(json::parse(R"({"name": "Decor", "id": "decor", "spline": {"closed": true,
             "points": [[0, 0], [4, 0], [0, 4]]}})"));
     },
     {"<file>: object \"Decor\" (colorSplines[1]): spline: the ring runs counter-clockwise; areas must run clockwise "
      "(y up), or they draw nothing"}},
    {"SelfCrossingRing",
     [](json& l) { Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[-10,10],[10,-10],[10,10]]"); },
     {kArea + "spline: the ring crosses itself at (0, 0) (on the segments from points[1] and from points[3]); an area "
              "must be a simple ring"}},
    {"TriangulationLeavesAGap", // simple and clockwise, but the ear clipping gives up on the spike
     [](json& l) {
         // One sample per segment keeps the ring at its nine points. A simple ring of n points
         // splits into n - 2 triangles, here 7, so the 6 found are one short.
         Obj(l, 1)["spline"] = json::parse(R"({"closed": true, "samplesPerSegment": 1,
             "points": [[2, 0], [2, -1], [1, -3], [-2, -3], [-5, -2], [-6, 2], [-1, 3], [1, 4], [1, 1]]})");
         AreaPoints(l)["points"] = json::parse("[[-2, 0]]");
     },
     {kArea + "spline: the triangulation gives 6 of 7 triangles, covering 103.9% of the ring's area; the mesh would "
              "not match it"}},
    {"RepeatedPoint",
     [](json& l) { Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[-10,10],[-10,10],[10,10],[10,-10]]"); },
     {kArea + "spline: the point (-10, 10) repeats (samples 20 and 21, on the segment from points[1] to points[2])"}},
    {"OpenAreaSpline",
     [](json& l) { Obj(l, 1)["spline"]["closed"] = false; },
     {kArea + "spline: an area spline must be closed"}},
    {"CoveragePointOutside",
     [](json& l) {
         // The good level has two coverage points, so this one becomes points[2], the index in the
         // message.
         AreaPoints(l)["points"].push_back(json::array({30, 0.5}));
     },
     {kArea + "colorAreaPoints.points[2]: (30, 0.5) is outside the area"}},
    {"StartPointOutside",
     [](json& l) {
         // The top edge is at y = 10, so the point is 12 - 10 = 2 from it.
         AreaPoints(l)["startPoint"] = json::array({0, 12});
     },
     {kArea + "colorAreaPoints.startPoint: (0, 12) is outside the area (2 from its edge)"}},
    {"ChildPolygonCounterClockwise",
     [](json& l) {
         Obj(l, 1)["children"] =
             json::parse(R"([{"name": "Second", "spline": {"closed": true, "points": [[20, 0], [24, 0], [20, 4]]}}])");
     },
     {kArea + "child \"Second\" spline: the ring runs counter-clockwise; areas must run clockwise (y up), or they draw "
              "nothing"}},
    {"CoveragePointInAChildPolygonIsInside",
     [](json& l) {
         // The same triangle as in the case before, listed the other way round and so clockwise.
         // An area is its own ring together with its children's rings, so (21, 1) counts as inside
         // although the parent ends at x = 10.
         Obj(l, 1)["children"] =
             json::parse(R"([{"name": "Second", "spline": {"closed": true, "points": [[20, 0], [20, 4], [24, 0]]}}])");
         AreaPoints(l)["points"].push_back(json::array({21, 1}));
     },
     {}},
    {"ZeroLengthStroke",
     [](json& l) {
         l["decorOutlineSplines"] = json::array({"dot"});
         l["objects"].push_back(json::parse(R"({"name": "Dot", "id": "dot", "spline": {"points": [[1, 1], [1, 1]]}})"));
     },
     {"<file>: object \"Dot\" (decorOutlineSplines[0]): spline: stroke 0 has no length (all its points at (1, 1))"}},
    {"OutlineOutOfReach",
     [](json& l) {
         // Moves the outline's x range from -10 to 10 to 35 to 55. Only the right side passes the
         // limit of 50, and that is enough to be reported.
         Obj(l, 0)["position"] = json::array({45, 0});
     },
     {kLine + "reaches x 35 to 55, y -10 to 10, outside the camera's reach (x -50 to 50, y -60 to 60)"},
     true},
    {"SpriteOutOfReach",
     [](json& l) {
         l["decorSpriteRenderers"] = json::array({"s"});
         // The expected range is 4 units each way, which at 16 pixels to a unit is a picture of 64
         // by 64. Centred on y = 59 it ends at 61, one unit past the limit.
         l["objects"].push_back(json::parse(R"({"name": "S", "id": "s", "position": [0, 59],
             "spriteRenderer": {"sprite": "icon.png", "pixelsPerUnit": 16}})"));
     },
     {"<file>: object \"S\" (decorSpriteRenderers[0]): reaches x -2 to 2, y 57 to 61, outside the camera's reach (x "
      "-50 to 50, y -60 to 60)"},
     true},
    {"NoIcon", [](json& l) { l.erase("icon"); }, {"<file>: (level): icon: missing; every level needs an icon"}, true},
    // Geometry the game once took without a word.
    {"ZeroAreaRing",
     [](json& l) {
         // Three points on one line, sampled only at the points, so the ring goes out and back
         // over itself. The coverage point (5, 5) is now off the ring, but only the ring's own
         // fault is expected.
         Obj(l, 1)["spline"] =
             json::parse(R"({"closed": true, "samplesPerSegment": 1, "points": [[-10, 0], [0, 0], [10, 0]]})");
     },
     {kArea + "spline: the ring encloses nothing"}},
    {"SliverAreaTooNarrow",
     [](json& l) {
         // The width is 10 - 9.99609375 = 0.00390625, or 1/256, which a float holds exactly at
         // this size, so the message can be compared digit for digit. The coverage and start
         // points are moved into the sliver between x = -10 and x = -9.99609375.
         Obj(l, 1)["spline"] = json::parse(
             R"({"closed": true, "samplesPerSegment": 1, "points": [[-10,-10],[-10,10],[-9.99609375,10],[-9.99609375,-10]]})");
         AreaPoints(l)["points"] = json::parse("[[-9.998, 0]]");
         AreaPoints(l)["startPoint"] = json::array({-9.998, 0});
     },
     {kArea + "spline: the area is 0.00390625 wide and 20 high; an area must be at least 0.01 across both ways"}},
    {"TransformsOutOfRange",
     [](json& l) {
         l["decorOutlineSplines"] = json::array({"deep"});
         // Six scales of 1e7 multiply to 1e42, past the largest float of about 3.4e38. The
         // position is no longer a number, which the message prints as nan.
         l["objects"].push_back(Nest(json::parse(R"({"points": [[1, 1], [2, 2]]})"), 6, 1e7));
     },
     {"<file>: object \"Deep\" (decorOutlineSplines[0]): spline: sample 0 lies at (nan, nan), not a finite position "
      "within 1e+06 "
      "of the origin (check the transforms)"}},
    {"AreaFarAway",
     [](json& l) {
         // The left edge is at 5000000 - 10 = 4999990, printed with six digits as 4.99999e+06. The
         // first message is the one shared with the game; the camera message follows it.
         Obj(l, 1)["position"] = json::array({5e6, 0});
     },
     {kArea + "spline: sample 0 lies at (4.99999e+06, -10), not a finite position within 1e+06 of the origin (check "
              "the transforms)",
      kArea +
          "reaches x 4.99999e+06 to 5.00001e+06, y -10 to 10, outside the camera's reach (x -50 to 50, y -60 to 60)"}},
    // Limits: a level within them reads in well under a second.
    {"TooManyControlPoints",
     [](json& l) {
         // One point past the limit. With one sample per segment the spline stays far below the
         // sample limit, so that limit cannot hide this message.
         Obj(l, 0)["spline"] = {{"samplesPerSegment", 1}, {"points", Zigzag(2001, 0)}};
     },
     {"<file>: objects[0].spline.points: 2001 control points; a spline may have at most 2000"}},
    {"TooManySamples",
     [](json& l) {
         // 600 points make 599 segments, and 599 * 20 + 1 = 11981 samples at the default of 20 per
         // segment. The point count itself is well within 2000.
         Obj(l, 0)["spline"] = {{"points", Zigzag(600, 0)}};
     },
     {"<file>: objects[0].spline: 11981 samples (segments times samplesPerSegment); a spline may give at most 10000"}},
    {"TooManyStrokes",
     [](json& l) {
         // Each zigzag of 800 points gives 799 strokes, and the square outline gives 4: 3 * 799 +
         // 4 = 2401. Each spline alone is within its limits, so only the sum for the level is at
         // fault.
         for (int k = 0; k < 3; ++k) {
             l["outlineSplines"].push_back("z" + std::to_string(k));
             l["objects"].push_back(
                 {{"name", "Z"},
                  {"id", "z" + std::to_string(k)},
                  {"spline",
                   {{"samplesPerSegment", 1}, {"points", Zigzag(800, -30.0f + 10.0f * static_cast<float>(k))}}}});
         }
     },
     {"<file>: (level): outlineSplines: the outlines cut into 2401 strokes at their corners; a level may have at most "
      "2000"}},
    {"TooManyAreas",
     [](json& l) {
         // The same id is listed again and again; entries are counted, not distinct objects,
         // giving 1 + 100 = 101.
         for (int k = 0; k < 100; ++k) l["colorSplines"].push_back("area");
     },
     {"<file>: colorSplines: 101 areas; a level may have at most 100"}},
    {"TooManyCoveragePoints",
     [](json& l) {
         // The two points already there bring the count to 1002.
         for (int k = 0; k < 1000; ++k) AreaPoints(l)["points"].push_back(json::array({0, 0}));
     },
     {"<file>: objects[1].colorAreaPoints.points: 1002 coverage points; an area may have at most 1000"}},
    {"FormatFaultsComeFromTheReader",
     [](json& l) { Obj(l, 0)["spline"]["points"][1] = json::parse(R"({"kind": 3, "position": [0, 0]})"); },
     {"<file>: objects[0].spline.points[1].kind: expected 0, 1 or 2, got 3"}},
    {"SeveralFaultsAtOnce",
     [](json& l) {
         // Points 1 and 2 lie one unit past the right and left edges. Coverage points are reported
         // in list order, and the start point comes after them.
         AreaPoints(l)["points"] = json::parse("[[0, 0], [11, 0], [-11, 0]]");
         AreaPoints(l)["startPoint"] = json::array({0, -15});
     },
     {kArea + "colorAreaPoints.points[1]: (11, 0) is outside the area",
      kArea + "colorAreaPoints.points[2]: (-11, 0) is outside the area",
      kArea + "colorAreaPoints.startPoint: (0, -15) is outside the area (5 from its edge)"}},
};

// The last argument turns case names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Broken, LevelValidatorTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// Borrows the temporary folder, Write and the options. Its tests are plain TEST_F without a
// parameter, so they must not call GetParam.
class CatalogueCheckTest : public LevelValidatorTest {};

TEST_F(CatalogueCheckTest, MissingFilesAndBrokenLevelsAreAllReported) {
    Write("good.json", GoodLevel().dump());
    json bad = GoodLevel();
    AreaPoints(bad)["points"] = json::array();
    const std::string badPath = Write("bad.json", bad.dump());
    // The missing file sits between the two that exist, so the test also shows that the check goes
    // on after it. The good level adds no message.
    const std::string cat = Write("catalogue.json", R"({"levels": ["good.json", "gone.json", "bad.json"]})");
    EXPECT_EQ(
        LevelValidator::CheckCatalogue(cat, options),
        (std::vector<std::string>{cat + ": levels[1]: the file " + (dir / "gone.json").string() + " does not exist",
                                  badPath + ": object \"Area\" (colorSplines[0]): colorAreaPoints.points: a colourable "
                                            "area needs at least one coverage point"}));
}

TEST_F(CatalogueCheckTest, ShippedCataloguePasses) {
    EXPECT_EQ(LevelValidator::CheckCatalogue(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json", options),
              std::vector<std::string>{});
}

// What the limits allow is far beyond any shipped picture: the largest use of
// each is at most a quarter of its limit.
TEST_F(CatalogueCheckTest, ShippedCatalogueStaysWellWithinTheLimits) {
    const LevelCatalogueReader::Result cat =
        LevelCatalogueReader::ReadFile(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json");
    ASSERT_TRUE(cat.ok()) << cat.error;
    // Each is the largest value found in one spline, area or level, not a sum over the catalogue.
    size_t controlPoints = 0, samples = 0, strokes = 0, outlines = 0, areas = 0, coverage = 0, objects = 0;
    float narrowest = 1e30f;
    for (const eng::Template& t : cat.collection.levelTemplates) {
        eng::GameObject* root = t.Instantiate();
        const LevelController& lc = *root->GetComponent<LevelController>();
        // Walks the object tree with an explicit stack. The visiting order does not matter, since
        // only maxima and a count are taken.
        std::vector<eng::GameObject*> stack{root};
        size_t levelObjects = 0;
        while (!stack.empty()) {
            eng::GameObject* go = stack.back();
            stack.pop_back();
            ++levelObjects;
            if (const eng::Spline* sp = go->GetComponent<eng::Spline>()) {
                controlPoints = std::max(controlPoints, sp->PointCount());
                samples = std::max(samples, sp->Samples().size());
            }
            if (const auto* cap = go->GetComponent<ColorAreaPoints>())
                coverage = std::max(coverage, cap->points.size());
            for (size_t c = 0; c < go->ChildCount(); ++c) stack.push_back(go->GetChild(c));
        }
        // The walk counts the root too, which stands for the level and not for one of its objects.
        // The count is at least 1, so the unsigned subtraction cannot wrap.
        objects = std::max(objects, levelObjects - 1);
        size_t levelStrokes = 0;
        for (const auto* list : {&lc.outlineSplines, &lc.decorOutlineSplines})
            for (const auto& ref : *list) {
                // The inverse setting is looked up for both lists but passed on only for
                // outlineSplines; decor outlines are always cut with it off.
                const auto* cfg = ref->gameObject().GetComponent<OutlineConfig>();
                levelStrokes +=
                    GameUtility::ToMultiCurves(*ref.Get(), list == &lc.outlineSplines && cfg && cfg->inverse).size();
            }
        strokes = std::max(strokes, levelStrokes);
        outlines = std::max(outlines, lc.outlineSplines.size() + lc.decorOutlineSplines.size());
        areas = std::max(areas, lc.colorSplines.size());
        for (const auto& ref : lc.colorSplines) {
            // The bounds start inside out so that the first sample sets all four. An area without
            // samples would give a width of about -2e30 and fail the check below.
            float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
            for (const eng::Vec3& p : ref->Samples()) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            narrowest = std::min({narrowest, x1 - x0, y1 - y0});
        }
        // Takes the level apart before the next template is instantiated, so the objects of the
        // whole catalogue do not pile up. The lc reference dies with the root and must not be used
        // after this.
        engine.DestroyImmediate(root);
    }
    // Multiplying the use instead of dividing the limit avoids rounding: with 2000 control points
    // allowed, 500 pass and 501 fail.
    EXPECT_LE(controlPoints * 4, LevelValidator::kMaxControlPoints) << controlPoints;
    EXPECT_LE(samples * 4, LevelValidator::kMaxSplineSamples) << samples;
    EXPECT_LE(strokes * 4, LevelValidator::kMaxStrokes) << strokes;
    EXPECT_LE(outlines * 4, LevelValidator::kMaxOutlines) << outlines;
    EXPECT_LE(areas * 4, LevelValidator::kMaxAreas) << areas;
    EXPECT_LE(coverage * 4, LevelValidator::kMaxCoveragePoints) << coverage;
    EXPECT_LE(objects * 4, LevelValidator::kMaxObjects) << objects;
    // A minimum size, so the comparison turns round: the narrowest side must be at least four
    // times the limit.
    EXPECT_GE(narrowest, 4 * LevelValidator::kMinAreaSize) << narrowest;
    std::printf(
        "shipped maxima: %zu control points, %zu samples, %zu strokes, %zu outlines, %zu areas, %zu coverage points, "
        "%zu objects; narrowest area %.3g\n",
        controlPoints, samples, strokes, outlines, areas, coverage, objects, narrowest);
}

} // namespace
