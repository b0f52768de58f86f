/*
 * Feeds level texts to LevelTemplateReader and checks both outcomes: a good text gives a template
 * whose instances hold the expected objects, components and references, and a bad one gives an
 * exact message and an empty template. Two tables drive most of it: a feature row carries its own
 * check, run on the built tree, and a malformed row carries the full error text. The Level helper
 * completes a row's pieces into a whole level. The remaining tests cover independent instances, a
 * file that can't be opened and the default name.
 */
#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelController.h"
#include "game/level/LevelTemplateReader.h"
#include "game/level/OutlineConfig.h"
#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <string>

using eng::SplinePointKind;
using eng::Vec2;
using eng::Vec3;

namespace {

// The texts below have no folder of their own, so this one is handed to ReadText as the place
// where paths such as "sprites/sparkle.png" are looked up.
const std::string kLevelDir = std::string(SB_SOURCE_DIR) + "/content/levels";

// A small level every feature case starts from; the case adds its own
// top-level fields and objects. Unless the case lists areas itself, the
// level's one colourable area is the last object, "Fill".
std::string Level(const std::string& extraTop, const std::string& extraObjects) {
    // Searches the case's own fields for the quoted key. When it is there, the helper leaves out
    // its own list, as the key would otherwise stand twice in one JSON object; "Fill" is still
    // built, only unlisted.
    const bool ownAreas = extraTop.find("\"colorSplines\"") != std::string::npos;
    // The pieces are joined as plain text: extraTop must end with a comma and extraObjects must
    // begin with one, unless empty. "Line" is objects[0], so a case's first object is objects[1],
    // the index seen in the messages of the malformed cases.
    return R"({"format": 1, "name": "Test", )" + extraTop + (ownAreas ? "" : R"( "colorSplines": ["fill"],)") +
           R"( "objects": [
        {"name": "Line", "id": "line", "spline": {"closed": true, "points": [[0, 0], [0, 10], [10, 10], [10, 0]]}})" +
           extraObjects + R"(,
        {"name": "Fill", "id": "fill", "spline": {"closed": true, "points": [[0, 0], [0, 10], [10, 10], [10, 0]]},
         "colorAreaPoints": {"points": [[5, 5]]}}]})";
}

// Shared by the tests that read texts. The engine is a member, so it exists before a test body
// runs and outlasts the controller pointers used there.
class LevelTemplateReaderTest : public ::testing::Test {
protected:
    // Returns null on a bad text after recording the failure; ASSERT cannot be used here, because
    // it returns without a value. Callers must check for null before using the controller. The
    // pointer leads into the built tree, not into the reader's result, which is gone on return.
    LevelController* Instantiate(const std::string& text) {
        LevelTemplateReader::Result r = LevelTemplateReader::ReadText(text, "test.json", kLevelDir);
        EXPECT_TRUE(r.ok()) << r.error;
        if (!r.ok()) return nullptr;
        eng::GameObject* root = r.level.Instantiate();
        return root ? root->GetComponent<LevelController>() : nullptr;
    }
    eng::Engine engine;
};

// One row: top and objects are the two arguments of Level, and check looks at the tree built from
// them.
struct FeatureCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    std::string top;
    std::string objects;
    std::function<void(LevelController&)> check;
};

// Prints the name alone; without this GoogleTest would dump the bytes of the strings and the
// function object.
void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes from WithParamInterface, not TestWithParam: the fixture already derives from
// Test, and a second Test base would make its members ambiguous.
class LevelFeatureTest : public LevelTemplateReaderTest, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(LevelFeatureTest, BuildsTheExpectedTree) {
    const FeatureCase& c = GetParam();
    LevelController* lc = Instantiate(Level(c.top, c.objects));
    ASSERT_NE(lc, nullptr);
    c.check(*lc);
}

const FeatureCase kFeatureCases[] = {
    {"ShorthandPointsAreCornersAndClosedAddsTheClosingCopy", R"("outlineSplines": ["line"],)", "",
     [](LevelController& lc) {
         ASSERT_EQ(lc.outlineSplines.size(), 1u);
         eng::Spline* s = lc.outlineSplines[0].Get();
         ASSERT_NE(s, nullptr);
         EXPECT_TRUE(s->IsClosed());
         // Four corners are written; "closed" appends a copy of the first, (0, 0), so five points
         // bound four segments.
         ASSERT_EQ(s->PointCount(), 5u);
         for (const auto& p : s->Points()) EXPECT_EQ(p.kind, SplinePointKind::Corner);
         EXPECT_EQ(s->Points().back().position, (Vec3{0, 0, 0}));
         // Samples are taken on Awake, so loading reads them without a rebuild.
         EXPECT_EQ(s->Samples().size(), 4u * eng::Spline::kDefaultSamplesPerSegment + 1u);
         EXPECT_EQ(s->gameObject().name, "Line");
         EXPECT_EQ(lc.gameObject().name, "Test");
         // No "outlineConfig" in the text means no component at all, unlike the empty object in
         // OutlineConfigInverse, which creates one with inverse false.
         EXPECT_EQ(lc.outlineSplines[0]->gameObject().GetComponent<OutlineConfig>(), nullptr);
     }},
    {"ControlPointKindsAndTangents", R"("outlineSplines": ["curve"],)",
     R"(, {"name": "Curve", "id": "curve", "spline": {"closed": false, "samplesPerSegment": 5, "points": [
            {"kind": 0, "position": [0, 0], "outTangent": [3, 1]},
            {"kind": 1, "position": [10, 0, 2], "inTangent": [-1, 2], "outTangent": [0, 4]},
            {"kind": 2, "position": [20, 0], "inTangent": [-2, -2], "outTangent": [4, 4]}]}})",
     [](LevelController& lc) {
         eng::Spline* s = lc.outlineSplines[0].Get();
         ASSERT_EQ(s->PointCount(), 3u);
         EXPECT_FALSE(s->IsClosed());
         EXPECT_EQ(s->samplesPerSegment, 5);
         // Three open points make two segments: 2 * 5 samples plus the end point.
         EXPECT_EQ(s->Samples().size(), 11u);
         const auto& p = s->Points();
         EXPECT_EQ(p[0].kind, SplinePointKind::Smooth);
         // The text gives this smooth point an outTangent only, (3, 1), and the other side is
         // derived from it by negation. A z that is left out reads as 0.
         EXPECT_EQ(p[0].inTangent, (Vec3{-3, -1, 0})); // mirrored
         EXPECT_EQ(p[1].kind, SplinePointKind::Corner);
         EXPECT_EQ(p[1].position, (Vec3{10, 0, 2}));
         EXPECT_EQ(p[1].inTangent, (Vec3{-1, 2, 0}));
         EXPECT_EQ(p[1].outTangent, (Vec3{0, 4, 0}));
         EXPECT_EQ(p[2].kind, SplinePointKind::SmoothFree);
         // The tangents lie on one line but differ in length: (-2, -2) against (4, 4). A free
         // smooth point keeps both as written; mirroring would have given (2, 2).
         EXPECT_EQ(p[2].outTangent, (Vec3{4, 4, 0}));
     }},
    {"TransformsPlaceSplinesInTheWorld", R"("outlineSplines": ["moved"],)",
     R"(, {"name": "Group", "position": [100, 0], "children": [
            {"name": "Moved", "id": "moved", "position": [0, 5], "rotation": 90, "scale": 2,
             "spline": {"points": [[1, 0], [2, 0]]}}]})",
     [](LevelController& lc) {
         eng::Spline* s = lc.outlineSplines[0].Get();
         EXPECT_EQ(s->gameObject().Parent()->name, "Group");
         const auto world = s->GetWorldPoints();
         // Worked from the inside out: [1, 0] scaled by 2 is (2, 0), turned by 90 degrees is (0,
         // 2), moved by (0, 5) is (0, 7), and the group adds 100 to x, giving (100, 7). The second
         // point goes through (4, 0) and (0, 4) to (0, 9) before the group. Near, not equal,
         // because the rotation is rounded in float.
         EXPECT_NEAR(world[0].position.x, 100.0f, 1e-4f);
         EXPECT_NEAR(world[0].position.y, 7.0f, 1e-4f);
         EXPECT_NEAR(world[1].position.y, 9.0f, 1e-4f);
         // Samples are in world space too: in local space the last point, [2, 0], would give y =
         // 0.
         EXPECT_NEAR(s->Samples().back().y, 9.0f, 1e-4f);
     }},
    {"OutlineConfigInverse", R"("outlineSplines": ["line", "back", "plain"],)",
     R"(, {"name": "Back", "id": "back", "outlineConfig": {"inverse": true}, "spline": {"points": [[0, 0], [5, 0]]}},
         {"name": "Plain", "id": "plain", "outlineConfig": {}, "spline": {"points": [[0, 0], [5, 0]]}})",
     [](LevelController& lc) {
         ASSERT_EQ(lc.outlineSplines.size(), 3u);
         auto* back = lc.outlineSplines[1]->gameObject().GetComponent<OutlineConfig>();
         ASSERT_NE(back, nullptr);
         EXPECT_TRUE(back->inverse);
         auto* plain = lc.outlineSplines[2]->gameObject().GetComponent<OutlineConfig>();
         ASSERT_NE(plain, nullptr);
         EXPECT_FALSE(plain->inverse);
     }},
    {"ColourAreaPointsAndDecorAreas", R"("outlineSplines": ["line"], "colorSplines": ["decor", "area"],)",
     R"(, {"name": "Area", "id": "area", "spline": {"closed": true, "points": [[0, 0], [0, 10], [10, 0]]},
          "colorAreaPoints": {"order": -3, "colorA": "#ff8000", "colorB": "#00ff0080", "colorC": [0, 0, 1],
                              "startPoint": [2, 3], "points": [[1, 1], [2, 2.5]]}},
         {"name": "Decor", "id": "decor", "spline": {"closed": true, "points": [[0, 0], [0, 1], [1, 0]]}},
         {"name": "Defaults", "id": "defaults", "spline": {"points": [[0, 0], [0, 1], [1, 0]]}, "colorAreaPoints": {}})",
     [](LevelController& lc) {
         ASSERT_EQ(lc.colorSplines.size(), 2u);
         // "decor" comes first although it is written after "area" in the objects: the list
         // decides the order. A listed area may lack colorAreaPoints as long as another one has
         // them.
         EXPECT_EQ(lc.colorSplines[0]->gameObject().GetComponent<ColorAreaPoints>(), nullptr);
         auto* a = lc.colorSplines[1]->gameObject().GetComponent<ColorAreaPoints>();
         ASSERT_NE(a, nullptr);
         EXPECT_EQ(a->order, -3);
         EXPECT_FLOAT_EQ(a->colorA.r, 1.0f);
         // Two hex digits a channel: 80 is 128, so the value is 128 / 255, slightly above one
         // half.
         EXPECT_FLOAT_EQ(a->colorA.g, 128.0f / 255.0f);
         EXPECT_FLOAT_EQ(a->colorA.b, 0.0f);
         EXPECT_FLOAT_EQ(a->colorA.a, 1.0f);
         EXPECT_FLOAT_EQ(a->colorB.g, 1.0f);
         // A fourth pair is the alpha; without it, as in colorA, alpha is 1.
         EXPECT_FLOAT_EQ(a->colorB.a, 128.0f / 255.0f);
         // The array form takes numbers in 0..1 and also defaults alpha to 1 when three are given.
         EXPECT_TRUE((a->colorC == eng::Color{0, 0, 1, 1}));
         EXPECT_EQ(a->startPoint, (Vec2{2, 3}));
         ASSERT_EQ(a->points.size(), 2u);
         EXPECT_EQ(a->points[1], (Vec2{2, 2.5f}));
         // An object that is in no list is still built, with the construction defaults.
         eng::GameObject* defaults = lc.gameObject().FindChild("Defaults");
         ASSERT_NE(defaults, nullptr);
         auto* d = defaults->GetComponent<ColorAreaPoints>();
         ASSERT_NE(d, nullptr);
         EXPECT_TRUE((d->colorA == eng::Color{1, 0, 0, 1}));
         EXPECT_EQ(d->order, 0);
         EXPECT_TRUE(d->points.empty());
     }},
    {"ChildSplinesOfAnAreaInChildOrder", R"("outlineSplines": ["line"], "colorSplines": ["multi"],)",
     R"(, {"name": "Multi", "id": "multi", "spline": {"closed": true, "points": [[0, 0], [0, 1], [1, 0]]},
          "colorAreaPoints": {"points": [[0.2, 0.2]]},
          "children": [{"name": "Second", "spline": {"closed": true, "points": [[5, 0], [5, 1], [6, 0]]}},
                       {"name": "Label"},
                       {"name": "Third", "spline": {"closed": true, "points": [[8, 0], [8, 1], [9, 0]]}}]})",
     [](LevelController& lc) {
         eng::GameObject& go = lc.colorSplines[0]->gameObject();
         // "Label" has no spline but keeps its place among the children, so code that gathers the
         // polygons of an area has to test each child for a spline.
         ASSERT_EQ(go.ChildCount(), 3u);
         EXPECT_EQ(go.GetChild(0)->name, "Second");
         EXPECT_NE(go.GetChild(0)->GetComponent<eng::Spline>(), nullptr);
         EXPECT_EQ(go.GetChild(1)->GetComponent<eng::Spline>(), nullptr);
         EXPECT_EQ(go.GetChild(2)->GetComponent<eng::Spline>()->Points()[0].position, (Vec3{8, 0, 0}));
     }},
    {"DecorOutlinesAndSprites",
     R"("outlineSplines": ["line"], "decorOutlineSplines": ["vein"], "decorSpriteRenderers": ["s2", "s1"],)",
     R"(, {"name": "Vein", "id": "vein", "spline": {"points": [[0, 0], [3, 3]]}},
         {"name": "S1", "id": "s1", "position": [4, 5], "scale": [2, 3], "rotation": 30,
          "spriteRenderer": {"sprite": "sprites/sparkle.png", "pixelsPerUnit": 8, "color": "#ffd32a", "sortingOrder": 12}},
         {"name": "S2", "id": "s2", "spriteRenderer": {"sprite": "sprites/sparkle.png", "pivot": [0, 1]}})",
     [](LevelController& lc) {
         ASSERT_EQ(lc.decorOutlineSplines.size(), 1u);
         EXPECT_EQ(lc.decorOutlineSplines[0]->gameObject().name, "Vein");
         ASSERT_EQ(lc.decorSpriteRenderers.size(), 2u);
         eng::SpriteRenderer* s1 = lc.decorSpriteRenderers[1].Get();
         eng::SpriteRenderer* s2 = lc.decorSpriteRenderers[0].Get();
         ASSERT_TRUE(s1 && s2);
         EXPECT_EQ(s1->gameObject().name, "S1");
         EXPECT_EQ(s1->sortingOrder, 12);
         ASSERT_NE(s1->GetSprite(), nullptr);
         EXPECT_EQ(s1->GetSprite()->Size(), (Vec2{8, 8})); // 64 px at 8 px a unit
         EXPECT_FLOAT_EQ(s1->GetColor().r, 1.0f);
         EXPECT_FLOAT_EQ(s1->GetColor().b, 42.0f / 255.0f);
         EXPECT_EQ(s1->transform().localPosition, (Vec3{4, 5, 0}));
         // An axis left out takes a neutral value: z is 0 for a position but 1 for a scale, since
         // a scale of 0 would flatten the object.
         EXPECT_EQ(s1->transform().localScale, (Vec3{2, 3, 1}));
         EXPECT_NEAR(s1->transform().localRotation.ZDegrees(), 30.0f, 1e-3f);
         EXPECT_EQ(s2->GetSprite()->pivot, (Vec2{0, 1}));
         // With no pixelsPerUnit in the text the 64 pixel image measures 0.64 units, so the
         // default is 100 pixels a unit.
         EXPECT_EQ(s2->GetSprite()->Size(), (Vec2{0.64f, 0.64f}));
         EXPECT_TRUE((s2->GetColor() == eng::Color::White()));
         // Both use one texture: images are read once per file.
         EXPECT_EQ(s1->GetSprite()->texture, s2->GetSprite()->texture);
     }},
    {"IconAndColourBound", R"("outlineSplines": ["line"], "icon": "sprites/bubble.png", "useColorBound": true,)", "",
     [](LevelController& lc) {
         EXPECT_TRUE(lc.useColorBound);
         ASSERT_NE(lc.icon, nullptr);
         EXPECT_EQ(lc.icon->texture->Width(), 64);
     }},
    {"DefaultsWithoutOptionalFields", R"("outlineSplines": ["line"],)", "",
     [](LevelController& lc) {
         EXPECT_FALSE(lc.useColorBound);
         EXPECT_EQ(lc.icon, nullptr);
         ASSERT_EQ(lc.colorSplines.size(), 1u); // the helper's own area
         EXPECT_EQ(lc.colorSplines[0]->gameObject().name, "Fill");
         EXPECT_TRUE(lc.decorOutlineSplines.empty());
         EXPECT_TRUE(lc.decorSpriteRenderers.empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Features, LevelFeatureTest, ::testing::ValuesIn(kFeatureCases),
                         [](const ::testing::TestParamInfo<FeatureCase>& i) { return std::string(i.param.name); });

// A level can be built more than once from one template, so two live instances must share no
// objects, and the loss of one must leave the other whole.
TEST_F(LevelTemplateReaderTest, EachInstanceIsAFreshTree) {
    LevelTemplateReader::Result r =
        LevelTemplateReader::ReadText(Level(R"("outlineSplines": ["line"],)", ""), "t.json", kLevelDir);
    ASSERT_TRUE(r.ok()) << r.error;
    eng::GameObject* a = r.level.Instantiate();
    eng::GameObject* b = r.level.Instantiate();
    ASSERT_NE(a, b);
    auto* la = a->GetComponent<LevelController>();
    auto* lb = b->GetComponent<LevelController>();
    EXPECT_NE(la->outlineSplines[0].Get(), lb->outlineSplines[0].Get());
    EXPECT_TRUE(la->outlineSplines[0]->gameObject().IsChildOf(a));
    // Made before the tree goes: afterwards la points at a destroyed object and can't be used,
    // while the Ref reports the loss by testing false.
    eng::Ref<LevelController> first(la);
    engine.DestroyImmediate(a);
    EXPECT_FALSE(first);
    EXPECT_NE(lb->outlineSplines[0].Get(), nullptr);
}

// The message is the whole error, not a part of it, so a change of wording in the reader has to be
// made here as well.
struct MalformedCase {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedLevelTest : public LevelTemplateReaderTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedLevelTest, NamesFileFieldAndValue) {
    const MalformedCase& c = GetParam();
    LevelTemplateReader::Result r = LevelTemplateReader::ReadText(c.text, "content/levels/apple.json", kLevelDir);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, c.message);
    // A failed read yields a template that tests false, so a caller that checks the level instead
    // of ok() gets nothing half built.
    EXPECT_FALSE(static_cast<bool>(r.level));
}

// Must stand above kMalformedCases: objects at namespace scope in one file are initialised in
// order of definition, and that table reads this string while it is being built. The comma at the
// end is the one Level expects.
const std::string kOk = R"("outlineSplines": ["line"],)";

// open * n + inner + close * n
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
    // With an empty close it just repeats open, which is how the expected path of sixteen
    // ".children[0]" steps is made.
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

// In BadKind "Line" and two more objects precede the faulty one, hence objects[3]. The two depth
// limits are kept apart: sixteen nested "children" add an object and an array each and reach 35
// JSON levels, below 64, so the limit on children answers. Sixty arrays inside objects[1] reach 63
// levels, also below 64, so the value itself is reported. Long values are cut to 57 characters
// plus "...", 60 in all: [" and 55 letters in one row, 57 brackets in the other.
const MalformedCase kMalformedCases[] = {
    {"BadKind",
     Level(
         kOk,
         R"(, {"name": "a"}, {"name": "b"}, {"name": "c", "spline": {"points": [[0, 0], [1, 1], {"kind": 5, "position": [2, 2]}]}})"),
     "content/levels/apple.json: objects[3].spline.points[2].kind: expected 0, 1 or 2, got 5"},
    {"KindNotAWholeNumber",
     Level(kOk, R"(, {"name": "c", "spline": {"points": [[0, 0], {"kind": 1.5, "position": [2, 2]}]}})"),
     "content/levels/apple.json: objects[1].spline.points[1].kind: expected 0, 1 or 2, got 1.5"},
    {"PositionWithOneNumber", Level(kOk, R"(, {"name": "c", "spline": {"points": [[0, 0], {"position": [2]}]}})"),
     "content/levels/apple.json: objects[1].spline.points[1].position: expected [x, y] or [x, y, z], got [2]"},
    {"PositionText", Level(kOk, R"(, {"name": "c", "spline": {"points": [[0, 0], ["1", 2]]}})"),
     "content/levels/apple.json: objects[1].spline.points[1][0]: expected a number, got \"1\""},
    {"MissingPosition", Level(kOk, R"(, {"name": "c", "spline": {"points": [[0, 0], {"kind": 1}]}})"),
     "content/levels/apple.json: objects[1].spline.points[1].position: missing"},
    {"OnePointSpline", Level(kOk, R"(, {"name": "c", "spline": {"points": [[0, 0]]}})"),
     "content/levels/apple.json: objects[1].spline.points: expected an array of at least two control points, got "
     "[[0,0]]"},
    {"ClosedNotBool", Level(kOk, R"(, {"name": "c", "spline": {"closed": "yes", "points": [[0, 0], [1, 0]]}})"),
     "content/levels/apple.json: objects[1].spline.closed: expected true or false, got \"yes\""},
    {"MisspeltField", Level(kOk, R"(, {"name": "c", "spline": {"point": []}})"),
     "content/levels/apple.json: objects[1].spline.point: unknown field"},
    {"UnknownTopLevelField", Level(R"("outlineSplines": ["line"], "useColourBound": true,)", ""),
     "content/levels/apple.json: useColourBound: unknown field"},
    {"KeyWithALineBreak", Level(R"("outlineSplines": ["line"], "x\ny": true,)", ""),
     "content/levels/apple.json: \"x\\ny\": unknown field"},
    {"BadHexColour",
     Level(kOk, R"(, {"name": "a", "spline": {"points": [[0, 0], [1, 0]]}, "colorAreaPoints": {"colorB": "#12345g"}})"),
     "content/levels/apple.json: objects[1].colorAreaPoints.colorB: expected a colour \"#rrggbb\", \"#rrggbbaa\" or "
     "[r, g, b, a] in 0..1, got \"#12345g\""},
    {"ColourOutOfRange",
     Level(kOk,
           R"(, {"name": "a", "spline": {"points": [[0, 0], [1, 0]]}, "colorAreaPoints": {"colorA": [1, 0.5, 255]}})"),
     "content/levels/apple.json: objects[1].colorAreaPoints.colorA[2]: expected a value in 0..1, got 255"},
    {"OrderNotWhole",
     Level(kOk, R"(, {"name": "a", "spline": {"points": [[0, 0], [1, 0]]}, "colorAreaPoints": {"order": "2"}})"),
     "content/levels/apple.json: objects[1].colorAreaPoints.order: expected a whole number, got \"2\""},
    {"CoveragePointShape",
     Level(
         kOk,
         R"(, {"name": "a", "spline": {"points": [[0, 0], [1, 0]]}, "colorAreaPoints": {"points": [[1, 1], [1, 2, 3]]}})"),
     "content/levels/apple.json: objects[1].colorAreaPoints.points[1]: expected [x, y], got [1,2,3]"},
    {"ChildWithoutName", Level(kOk, R"(, {"name": "a", "children": [{"id": "x"}]})"),
     "content/levels/apple.json: objects[1].children[0].name: missing"},
    {"DuplicateId", Level(kOk, R"(, {"name": "a", "id": "line"})"),
     "content/levels/apple.json: objects[1].id: \"line\" is used by another object"},
    {"UnknownReference", Level(R"("outlineSplines": ["line", "nose"],)", ""),
     "content/levels/apple.json: outlineSplines[1]: no object has the id \"nose\""},
    {"ReferenceWithoutSpline",
     Level(R"("outlineSplines": ["line"], "colorSplines": ["g"],)", R"(, {"name": "G", "id": "g"})"),
     "content/levels/apple.json: colorSplines[0]: object \"g\" has no spline"},
    {"SpriteReferenceWithoutRenderer", Level(R"("outlineSplines": ["line"], "decorSpriteRenderers": ["line"],)", ""),
     "content/levels/apple.json: decorSpriteRenderers[0]: object \"line\" has no spriteRenderer"},
    {"NoOutline", Level("", ""), "content/levels/apple.json: outlineSplines: expected at least one outline spline"},
    {"MissingImage", Level(kOk, R"(, {"name": "s", "spriteRenderer": {"sprite": "sprites/nothing.png"}})"),
     "content/levels/apple.json: objects[1].spriteRenderer.sprite: cannot read image \"sprites/nothing.png\""},
    {"ImageOutsideTheFolder", Level(R"("outlineSplines": ["line"], "icon": "../../etc/passwd",)", ""),
     "content/levels/apple.json: icon: expected a relative image path inside the level folder, got "
     "\"../../etc/passwd\""},
    {"AbsoluteImagePath", Level(R"("outlineSplines": ["line"], "icon": "/tmp/x.png",)", ""),
     "content/levels/apple.json: icon: expected a relative image path inside the level folder, got \"/tmp/x.png\""},
    {"ZeroPixelsPerUnit",
     Level(kOk, R"(, {"name": "s", "spriteRenderer": {"sprite": "sprites/bubble.png", "pixelsPerUnit": 0}})"),
     "content/levels/apple.json: objects[1].spriteRenderer.pixelsPerUnit: expected a number above 0, got 0"},
    {"ObjectsNotAnArray", R"({"outlineSplines": [], "objects": {}})",
     "content/levels/apple.json: objects: expected an array of objects, got {}"},
    {"TopLevelArray", "[1, 2]", "content/levels/apple.json: (top level): expected an object, got [1,2]"},
    {"WrongFormat", R"({"format": 2, "objects": []})", "content/levels/apple.json: format: expected 1, got 2"},
    {"NotJson", "{\"objects\": [\n  {\"name\": \"a\",}\n]}",
     "content/levels/apple.json: not valid JSON at line 2, column 16: syntax error while parsing object key - "
     "unexpected '}'; expected string literal"},
    {"HugeNumber", Level(kOk, R"(, {"name": "c", "position": [1e30, 0]})"),
     "content/levels/apple.json: objects[1].position[0]: expected a finite number of sensible size, got 1e+30"},
    // Nesting that once overflowed the stack: of the reader, and of the message about a value.
    {"TenThousandNestedChildren",
     Level(kOk, ", " + Nested(R"({"name": "a", "children": [)", R"({"name": "z"})", "]}", 10700)),
     "content/levels/apple.json: values nest deeper than 64 levels"},
    {"FiftyThousandNestedArrays", Level(kOk, R"(, {"name": "c", "position": )" + Nested("[", "", "]", 50000) + "}"),
     "content/levels/apple.json: values nest deeper than 64 levels"},
    {"ChildrenDeeperThanSixteen",
     Level(kOk, ", " + Nested(R"({"name": "a", "children": [)", R"({"name": "z"})", "]}", 16)),
     "content/levels/apple.json: objects[1]" + Nested(".children[0]", "", "", 16) +
         ": objects nest deeper than 16 levels of children"},
    {"LongValueIsCutInTheMessage",
     Level(kOk, R"(, {"name": "c", "position": [")" + std::string(100000, 'x') + R"("]})"),
     "content/levels/apple.json: objects[1].position: expected [x, y] or [x, y, z], got [\"" + std::string(55, 'x') +
         "..."},
    {"NestedValueIsCutInTheMessage", Level(kOk, R"(, {"name": "c", "rotation": )" + Nested("[", "1", "]", 60) + "}"),
     "content/levels/apple.json: objects[1].rotation: expected a number, got " + std::string(57, '[') + "..."},
};

INSTANTIATE_TEST_SUITE_P(Malformed, MalformedLevelTest, ::testing::ValuesIn(kMalformedCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& i) { return std::string(i.param.name); });

// Needs no engine, since the read fails before anything is built. The message begins with the path
// just as it was passed in.
TEST(LevelTemplateReaderFile, MissingFileIsAnErrorNotAnException) {
    LevelTemplateReader::Result r = LevelTemplateReader::ReadFile("/nonexistent/level.json");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "/nonexistent/level.json: cannot open the file");
}

// The text has no "name", so the name comes from the path passed along: "levels/pear.json" loses
// its folder and its extension. The result and the root object must agree on it.
TEST(LevelTemplateReaderFile, NameDefaultsToTheFileStem) {
    eng::Engine engine;
    LevelTemplateReader::Result r = LevelTemplateReader::ReadText(
        R"({"outlineSplines": ["l"], "colorSplines": ["a"], "objects": [{"name": "L", "id": "l", "spline": {"points": [[0, 0], [1, 0]]}},
            {"name": "A", "id": "a", "spline": {"closed": true, "points": [[0, 0], [0, 1], [1, 0]]}, "colorAreaPoints": {"points": [[0.2, 0.2]]}}]})",
        "levels/pear.json", kLevelDir);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.name, "pear");
    EXPECT_EQ(r.level.Instantiate()->name, "pear");
}

} // namespace
