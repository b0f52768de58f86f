#include "engine/scene/Engine.h"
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
    return json::parse(R"({
      "format": 1, "name": "Square", "icon": "icon.png",
      "outlineSplines": ["line"], "colorSplines": ["area"],
      "objects": [
        {"name": "Line", "id": "line", "spline": {"closed": true, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]}},
        {"name": "Area", "id": "area", "spline": {"closed": true, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]},
         "colorAreaPoints": {"startPoint": [0, 0], "points": [[0, 0], [5, 5]]}}
      ]})");
}

json& Obj(json& level, size_t i) { return level["objects"][i]; }
json& AreaPoints(json& level) { return Obj(level, 1)["colorAreaPoints"]; }

struct BrokenCase {
    const char* name;
    std::function<void(json&)> breakIt;
    std::vector<std::string> messages; // "<file>" stands for the level's path
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class LevelValidatorTest : public ::testing::TestWithParam<BrokenCase> {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("sb_levelcheck_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(std::string(SB_SOURCE_DIR) + "/content/levels/sprites/bubble.png", dir / "icon.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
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
    EXPECT_EQ(LevelValidator::CheckLevelFile(path, options), Expand(c.messages, path));
}

const std::string kArea = "<file>: object \"Area\" (colorSplines[0]): ";
const std::string kLine = "<file>: object \"Line\" (outlineSplines[0]): ";

const BrokenCase kBrokenCases[] = {
    {"GoodLevelPasses", [](json&) {}, {}},
    {"ConcaveClockwiseRingPasses",
     [](json& l) {
         Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[-10,10],[0,10],[0,0],[10,0],[10,-10]]");
         AreaPoints(l)["points"] = json::parse("[[-5, -5], [-5, 5], [5, -5]]");
     },
     {}},
    {"StartPointOnTheEdgePasses", [](json& l) { AreaPoints(l)["startPoint"] = json::array({10, 3}); }, {}},
    {"NoColourableArea", [](json& l) { Obj(l, 1).erase("colorAreaPoints"); },
     {"<file>: (level): colorSplines: a level needs at least one colourable area (a colour spline with colorAreaPoints)"}},
    {"NoCoveragePoints", [](json& l) { AreaPoints(l)["points"] = json::array(); },
     {kArea + "colorAreaPoints.points: a colourable area needs at least one coverage point"}},
    {"CounterClockwiseRing",
     [](json& l) { Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[10,-10],[10,10],[-10,10]]"); },
     {kArea + "spline: the ring runs counter-clockwise; areas must run clockwise (y up), or they draw nothing"}},
    {"CounterClockwiseDecorAreaIsCheckedToo",
     [](json& l) {
         l["colorSplines"].push_back("decor");
         l["objects"].push_back(json::parse(R"({"name": "Decor", "id": "decor", "spline": {"closed": true,
             "points": [[0, 0], [4, 0], [0, 4]]}})"));
     },
     {"<file>: object \"Decor\" (colorSplines[1]): spline: the ring runs counter-clockwise; areas must run clockwise (y up), or they draw nothing"}},
    {"SelfCrossingRing",
     [](json& l) { Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[-10,10],[10,-10],[10,10]]"); },
     {kArea + "spline: the ring crosses itself at (0, 0) (on the segments from points[1] and from points[3]); an area must be a simple ring"}},
    {"TriangulationLeavesAGap", // simple and clockwise, but the ear clipping gives up on the spike
     [](json& l) {
         Obj(l, 1)["spline"] = json::parse(R"({"closed": true, "samplesPerSegment": 1,
             "points": [[2, 0], [2, -1], [1, -3], [-2, -3], [-5, -2], [-6, 2], [-1, 3], [1, 4], [1, 1]]})");
         AreaPoints(l)["points"] = json::parse("[[-2, 0]]");
     },
     {kArea + "spline: the triangulation gives 6 of 7 triangles, covering 103.9% of the ring's area; the mesh would not match it"}},
    {"RepeatedPoint",
     [](json& l) { Obj(l, 1)["spline"]["points"] = json::parse("[[-10,-10],[-10,10],[-10,10],[10,10],[10,-10]]"); },
     {kArea + "spline: the point (-10, 10) repeats (samples 20 and 21, on the segment from points[1] to points[2])"}},
    {"OpenAreaSpline", [](json& l) { Obj(l, 1)["spline"]["closed"] = false; },
     {kArea + "spline: an area spline must be closed"}},
    {"CoveragePointOutside", [](json& l) { AreaPoints(l)["points"].push_back(json::array({30, 0.5})); },
     {kArea + "colorAreaPoints.points[2]: (30, 0.5) is outside the area"}},
    {"StartPointOutside", [](json& l) { AreaPoints(l)["startPoint"] = json::array({0, 12}); },
     {kArea + "colorAreaPoints.startPoint: (0, 12) is outside the area (2 from its edge)"}},
    {"ChildPolygonCounterClockwise",
     [](json& l) {
         Obj(l, 1)["children"] = json::parse(R"([{"name": "Second", "spline": {"closed": true, "points": [[20, 0], [24, 0], [20, 4]]}}])");
     },
     {kArea + "child \"Second\" spline: the ring runs counter-clockwise; areas must run clockwise (y up), or they draw nothing"}},
    {"CoveragePointInAChildPolygonIsInside",
     [](json& l) {
         Obj(l, 1)["children"] = json::parse(R"([{"name": "Second", "spline": {"closed": true, "points": [[20, 0], [20, 4], [24, 0]]}}])");
         AreaPoints(l)["points"].push_back(json::array({21, 1}));
     },
     {}},
    {"ZeroLengthStroke",
     [](json& l) {
         l["decorOutlineSplines"] = json::array({"dot"});
         l["objects"].push_back(json::parse(R"({"name": "Dot", "id": "dot", "spline": {"points": [[1, 1], [1, 1]]}})"));
     },
     {"<file>: object \"Dot\" (decorOutlineSplines[0]): spline: stroke 0 has no length (all its points at (1, 1))"}},
    {"OutlineOutOfReach", [](json& l) { Obj(l, 0)["position"] = json::array({45, 0}); },
     {kLine + "reaches x 35 to 55, y -10 to 10, outside the camera's reach (x -50 to 50, y -60 to 60)"}},
    {"SpriteOutOfReach",
     [](json& l) {
         l["decorSpriteRenderers"] = json::array({"s"});
         l["objects"].push_back(json::parse(R"({"name": "S", "id": "s", "position": [0, 59],
             "spriteRenderer": {"sprite": "icon.png", "pixelsPerUnit": 16}})"));
     },
     {"<file>: object \"S\" (decorSpriteRenderers[0]): reaches x -2 to 2, y 57 to 61, outside the camera's reach (x -50 to 50, y -60 to 60)"}},
    {"NoIcon", [](json& l) { l.erase("icon"); }, {"<file>: (level): icon: missing; every level needs an icon"}},
    {"FormatFaultsComeFromTheReader", [](json& l) { Obj(l, 0)["spline"]["points"][1] = json::parse(R"({"kind": 3, "position": [0, 0]})"); },
     {"<file>: objects[0].spline.points[1].kind: expected 0, 1 or 2, got 3"}},
    {"SeveralFaultsAtOnce",
     [](json& l) {
         AreaPoints(l)["points"] = json::parse("[[0, 0], [11, 0], [-11, 0]]");
         AreaPoints(l)["startPoint"] = json::array({0, -15});
     },
     {kArea + "colorAreaPoints.points[1]: (11, 0) is outside the area",
      kArea + "colorAreaPoints.points[2]: (-11, 0) is outside the area",
      kArea + "colorAreaPoints.startPoint: (0, -15) is outside the area (5 from its edge)"}},
};

INSTANTIATE_TEST_SUITE_P(Broken, LevelValidatorTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

class CatalogueCheckTest : public LevelValidatorTest {};

TEST_F(CatalogueCheckTest, MissingFilesAndBrokenLevelsAreAllReported) {
    Write("good.json", GoodLevel().dump());
    json bad = GoodLevel();
    AreaPoints(bad)["points"] = json::array();
    const std::string badPath = Write("bad.json", bad.dump());
    const std::string cat = Write("catalogue.json", R"({"levels": ["good.json", "gone.json", "bad.json"]})");
    EXPECT_EQ(LevelValidator::CheckCatalogue(cat, options),
              (std::vector<std::string>{cat + ": levels[1]: the file " + (dir / "gone.json").string() + " does not exist",
                                        badPath + ": object \"Area\" (colorSplines[0]): colorAreaPoints.points: a colourable area needs at least one coverage point"}));
}

TEST_F(CatalogueCheckTest, ShippedCataloguePasses) {
    EXPECT_EQ(LevelValidator::CheckCatalogue(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json", options),
              std::vector<std::string>{});
}

} // namespace
