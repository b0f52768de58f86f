/*
 * Checks how a level number picks a template and how a catalogue file becomes a collection. The
 * wrap tests use templates with empty builders and need no engine. The catalogue tests write small
 * files into a folder of their own, read them through LevelCatalogueReader and compare names,
 * order and the exact error text. The last two tests read the shipped catalogue: one builds each
 * level and notes the features in use, the other compares the triangles of each colour ring with a
 * reference search.
 */
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelCollection.h"
#include "engine/spline/Spline.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelController.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include "tests/area/TriangulateReference.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>

namespace {

// The template at index i - 1 is named after level i, so a wrong pick shows in the failure text.
// The builders do nothing, as these tests never instantiate.
LevelCollection Numbered(int count) {
    LevelCollection c;
    for (int i = 1; i <= count; ++i) c.levelTemplates.emplace_back("T" + std::to_string(i), [](eng::GameObject&) {});
    return c;
}

struct WrapCase {
    int count;
    int level;
    const char* expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.count << " templates, level " << c.level; }

class LevelWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(LevelWrapTest, LevelNumberPicksTemplate) {
    const WrapCase& c = GetParam();
    const LevelCollection collection = Numbered(c.count);
    const eng::Template& t = collection.GetLevelTemplate(c.level);
    EXPECT_EQ(t.name, c.expected);
    // The stored template itself, not a copy.
    EXPECT_GE(&t, collection.levelTemplates.data());
    EXPECT_LT(&t, collection.levelTemplates.data() + collection.levelTemplates.size());
}

// The expected names follow (level - 1) % count as a zero-based index: level 25 of 10 gives 24 %
// 10 = 4, which is T5, while level 10 gives 9, still T10. The largest int gives 2147483646 % 10 =
// 6, so T7; adding to the level before the division would overflow there.
INSTANTIATE_TEST_SUITE_P(Wrap, LevelWrapTest,
                         ::testing::Values(WrapCase{10, 1, "T1"}, WrapCase{10, 10, "T10"}, WrapCase{10, 11, "T1"},
                                           WrapCase{10, 25, "T5"}, WrapCase{10, 2147483647, "T7"}, WrapCase{1, 1, "T1"},
                                           WrapCase{1, 2, "T1"}, WrapCase{1, 999, "T1"}, WrapCase{3, 4, "T1"},
                                           WrapCase{3, 6, "T3"}));

TEST(LevelCollection, EmptyCollectionGivesAnEmptyTemplate) {
    LevelCollection c;
    // With no templates there is no count to wrap by; the call must still return, and what it
    // returns tests false.
    EXPECT_FALSE(static_cast<bool>(c.GetLevelTemplate(1)));
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the folder name, so two tests of this fixture don't
        // overwrite each other's catalogue.json, even when they run at the same time.
        dir = std::filesystem::temp_directory_path() /
              ("sb_catalogue_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller reads it. An existing file is truncated, which
        // MalformedCatalogues relies on to rewrite its catalogue.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // A small level that reads without fault: one outline, and one colour spline with a coverage
    // point inside its triangle. The name goes into the JSON unescaped, so it must hold no quotes
    // or backslashes.
    static std::string Level(const std::string& name) {
        return R"({"name": ")" + name +
               R"(", "outlineSplines": ["l"], "colorSplines": ["a"], "objects": [{"name": "L", "id": "l", "spline": {"points": [[0, 0], [1, 0]]}},
                   {"name": "A", "id": "a", "spline": {"closed": true, "points": [[0, 0], [0, 1], [1, 0]]}, "colorAreaPoints": {"points": [[0.2, 0.2]]}}]})";
    }
    std::filesystem::path dir;
    eng::Engine engine;
};

TEST_F(CatalogueTest, ListsTheLevelsInPlayOrder) {
    Write("b.json", Level("Bee"));
    Write("a.json", Level("Ant"));
    const std::string path = Write("catalogue.json", R"({"format": 1, "levels": ["b.json", "a.json"]})");
    LevelCatalogueReader::Result r = LevelCatalogueReader::ReadFile(path);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.collection.levelTemplates.size(), 2u);
    EXPECT_EQ(r.names, (std::vector<std::string>{"Bee", "Ant"}));
    EXPECT_EQ(r.collection.GetLevelTemplate(1).name, "Bee");
    // Level 4 of two wraps to index 3 % 2 = 1, the second in the list.
    EXPECT_EQ(r.collection.GetLevelTemplate(4).name, "Ant");
    eng::GameObject* root = r.collection.GetLevelTemplate(2).Instantiate();
    EXPECT_NE(root->GetComponent<LevelController>(), nullptr);
}

// Five bad entries stand between two good ones, so the reader has to go on past each fault and
// close the gap: "last.json" is levels[6] in the file but level 2 of the collection.
TEST_F(CatalogueTest, EveryFaultIsReportedAndTheGoodLevelsPlayInOrder) {
    Write("good.json", Level("Good"));
    // This level also lists no colour splines, yet the report has one line for it: the first fault
    // found ends the reading of a level file.
    Write(
        "bad.json",
        R"({"outlineSplines": ["l"], "objects": [{"name": "L", "id": "l", "spline": {"points": [[0, 0], {"kind": 7, "position": [1, 0]}]}}]})");
    Write(
        "empty.json",
        R"({"outlineSplines": ["l"], "objects": [{"name": "L", "id": "l", "spline": {"points": [[0, 0], [1, 0]]}}]})");
    Write("last.json", Level("Last"));
    const std::string path =
        Write("catalogue.json",
              R"({"levels": ["good.json", "missing.json", "bad.json", "../up.json", 3, "empty.json", "last.json"]})");
    LevelCatalogueReader::Result r = LevelCatalogueReader::ReadFile(path);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.names, (std::vector<std::string>{"Good", "Last"}));
    ASSERT_EQ(r.collection.levelTemplates.size(), 2u);
    EXPECT_EQ(r.collection.GetLevelTemplate(2).name, "Last");
    const std::string d = dir.string();
    // Lines come in list order, with no line break after the last. A bad entry is reported under
    // the catalogue's path with its zero-based index; a fault inside a level file is reported
    // under that file's own path.
    EXPECT_EQ(r.error, path + ": levels[1]: the file " + d + "/missing.json does not exist\n" + d +
                           "/bad.json: objects[0].spline.points[1].kind: expected 0, 1 or 2, got 7\n" + path +
                           ": levels[3]: expected a relative level file name, got \"../up.json\"\n" + path +
                           ": levels[4]: expected a relative level file name, got 3\n" + d +
                           "/empty.json: (level): colorSplines: a level needs at least one colourable area (a colour "
                           "spline with colorAreaPoints)");
}

// The message is the whole expected error, not a fragment; where it runs to a second line,
// "<path>" marks the place of the catalogue's path there.
struct CatalogueFault {
    const char* text;
    const char* message; // after "<path>: "
    size_t levels = 0;   // that still play
};

TEST_F(CatalogueTest, MalformedCatalogues) {
    // This string and hugeKey are named variables because the table keeps only pointers to their
    // text; they must outlive the loop.
    const std::string deep = R"({"levels": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
    const std::string hugeKey = "{\"" + std::string(100000, 'k') + R"(": 1, "levels": ["a.json"]})";
    // An unknown field costs no level when "levels" itself is sound, so the last two rows still
    // expect one. The misspelt "level" row expects none and two lines, for the unknown field and
    // for the missing list.
    const CatalogueFault faults[] = {
        {R"({"levels": []})", "levels: expected an array of at least one level file, got []"},
        {R"({"level": ["a.json"]})", "level: unknown field\n<path>: levels: missing"},
        {R"({"format": 3, "levels": ["a.json"]})", "format: expected 1, got 3"},
        {R"(["a.json"])", "(top level): expected an object, got [\"a.json\"]"},
        {"{", "not valid JSON at line 1, column 2: syntax error while parsing object key - unexpected end of input; "
              "expected string literal"},
        {deep.c_str(), "values nest deeper than 64 levels"},
        // A key never breaks the one-line-per-fault report nor fills it.
        {R"({"a\nb: forged line": 1, "levels": ["a.json"]})", "\"a\\nb: forged line\": unknown field", 1},
        {hugeKey.c_str(), "\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...: unknown field", 1},
    };
    Write("a.json", Level("A"));
    for (const CatalogueFault& f : faults) {
        const std::string path = Write("catalogue.json", f.text);
        LevelCatalogueReader::Result r = LevelCatalogueReader::ReadFile(path);
        std::string expected = path + ": " + f.message;
        // Each pass replaces one marker of six characters; the loop ends because the path put in
        // holds no marker itself.
        for (size_t at; (at = expected.find("<path>")) != std::string::npos;) expected.replace(at, 6, path);
        EXPECT_EQ(r.error, expected) << std::string(f.text).substr(0, 80);
        EXPECT_EQ(r.collection.levelTemplates.size(), f.levels);
    }
}

TEST(ShippedCatalogue, ReadsWholeAndUsesEveryTemplateFeature) {
    eng::Engine engine;
    LevelCatalogueReader::Result r =
        LevelCatalogueReader::ReadFile(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.collection.levelTemplates.size(), r.files.size());
    EXPECT_GE(r.collection.levelTemplates.size(), 30u);
    // The flags are collected over the whole catalogue and asserted after the loop: no single
    // level has to use a given feature, but at least one must.
    bool corners = false, inverse = false, decorOutlines = false, decorSprites = false, severalPolygons = false,
         colorBound = false, decorAreas = false, variedOrders = false;
    for (size_t i = 0; i < r.collection.levelTemplates.size(); ++i) {
        eng::GameObject* root = r.collection.levelTemplates[i].Instantiate();
        auto* lc = root->GetComponent<LevelController>();
        ASSERT_NE(lc, nullptr) << r.files[i];
        EXPECT_NE(lc->icon, nullptr) << r.files[i];
        ASSERT_FALSE(lc->outlineSplines.empty()) << r.files[i];
        for (const auto& s : lc->outlineSplines) {
            ASSERT_TRUE(s) << r.files[i];
            const auto* cfg = s->gameObject().GetComponent<OutlineConfig>();
            inverse = inverse || (cfg && cfg->inverse);
            corners = corners || GameUtility::ToMultiCurves(*s, false).size() > 1;
        }
        // The distinct orders of one level, made anew for each. Areas with orders 0, 0 and 1 leave
        // two entries, short of the three that count as varied.
        std::set<int> orders;
        for (const auto& s : lc->colorSplines) {
            ASSERT_TRUE(s) << r.files[i];
            const auto* cap = s->gameObject().GetComponent<ColorAreaPoints>();
            if (cap) orders.insert(cap->order);
            else decorAreas = true;
            for (size_t c = 0; c < s->gameObject().ChildCount(); ++c)
                severalPolygons =
                    severalPolygons || s->gameObject().GetChild(c)->GetComponent<eng::Spline>() != nullptr;
        }
        variedOrders = variedOrders || orders.size() >= 3;
        for (const auto& s : lc->decorSpriteRenderers) EXPECT_TRUE(s && s->GetSprite()) << r.files[i];
        decorOutlines = decorOutlines || !lc->decorOutlineSplines.empty();
        decorSprites = decorSprites || !lc->decorSpriteRenderers.empty();
        colorBound = colorBound || lc->useColorBound;
        engine.DestroyImmediate(root);
    }
    EXPECT_TRUE(corners);
    EXPECT_TRUE(inverse);
    EXPECT_TRUE(decorOutlines);
    EXPECT_TRUE(decorSprites);
    EXPECT_TRUE(severalPolygons);
    EXPECT_TRUE(colorBound);
    EXPECT_TRUE(decorAreas);
    EXPECT_TRUE(variedOrders);
}

// Every colour ring of the shipped levels, as the areas sample it, gives the
// same triangles as an ear search that scans the whole ring.
TEST(ShippedCatalogue, ColourRingsTriangulateAsAWholeScanDoes) {
    eng::Engine engine;
    LevelCatalogueReader::Result r =
        LevelCatalogueReader::ReadFile(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json");
    ASSERT_TRUE(r.ok()) << r.error;
    size_t rings = 0, largest = 0;
    for (size_t i = 0; i < r.collection.levelTemplates.size(); ++i) {
        eng::GameObject* root = r.collection.levelTemplates[i].Instantiate();
        for (const auto& ref : root->GetComponent<LevelController>()->colorSplines) {
            std::vector<eng::Spline*> splines{ref.Get()};
            for (size_t c = 0; c < ref->gameObject().ChildCount(); ++c)
                if (auto* child = ref->gameObject().GetChild(c)->GetComponent<eng::Spline>()) splines.push_back(child);
            for (eng::Spline* s : splines) {
                s->RebuildSamples();
                const std::vector<eng::Vec2> ring = GameUtility::GetSampleVector2Positions(*s, false);
                std::vector<int32_t> out;
                Triangulate::Execute(ring, out);
                // The index lists are compared element by element, so the order of the triangles
                // and of their corners must agree as well, not just the area they cover.
                EXPECT_EQ(out, ReferenceTriangulation(ring)) << r.files[i] << " " << s->gameObject().name;
                // The same triangles as before the walk learned to go on past 7n triples.
                EXPECT_EQ(out, ReferenceTriangulation(ring, true)) << r.files[i] << " " << s->gameObject().name;
                ++rings;
                largest = std::max(largest, ring.size());
            }
        }
        engine.DestroyImmediate(root);
    }
    // Without these floors the test would pass on a catalogue with no colour rings, or with only
    // small ones.
    EXPECT_GT(rings, 100u);
    EXPECT_GT(largest, 300u);
}

} // namespace
