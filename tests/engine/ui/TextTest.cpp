/*
 * Covers text from font file to drawn quads: metrics and UTF-8 decoding on Font alone, then
 * layout, atlas use and failure handling through Text components in a UiScene. The scene tests set
 * up a label, step a frame so that its vertices are built, and measure those vertices with
 * BoundsOf. Each glyph is a quad of four vertices, which is what the vertex counts and the
 * first-glyph range rely on. The default font path is static state shared by the tests, so the one
 * that changes it puts it back.
 */
#include "UiScene.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace eng;

namespace {

// Starts inverted, so the first vertex replaces all four limits. An empty range stays inverted,
// with a minimum of 1e9 and a maximum of -1e9.
struct Bounds {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

// Measures vertices from `from` up to but not including `to`. The default `to` is the largest
// size_t, which leaves the vector's size as the limit; (v, 0, 4) measures just the first glyph's
// quad.
Bounds BoundsOf(const std::vector<UIVertex>& v, size_t from = 0, size_t to = static_cast<size_t>(-1)) {
    Bounds b;
    for (size_t i = from; i < v.size() && i < to; ++i) {
        b.minX = std::min(b.minX, v[i].position.x);
        b.maxX = std::max(b.maxX, v[i].position.x);
        b.minY = std::min(b.minY, v[i].position.y);
        b.maxY = std::max(b.maxY, v[i].position.y);
    }
    return b;
}

std::shared_ptr<Font> LoadBundled() {
    return Font::Load(std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf");
}

TEST(FontMetrics, BundledFontMeasuresLevelLabel) {
    auto font = LoadBundled();
    ASSERT_NE(font, nullptr);
    const float w = font->MeasureWidth("LEVEL 12", 40.0f);
    EXPECT_GT(w, 100.0f);
    EXPECT_LT(w, 300.0f);
    EXPECT_FLOAT_EQ(font->MeasureWidth("LEVEL 12", 80.0f), 2.0f * w) << "width scales with the size";
    EXPECT_GT(w, font->MeasureWidth("LEVEL 1", 40.0f));
    // The newline splits the text into two lines and the longer one decides, so the result equals
    // w and not the sum of both.
    EXPECT_FLOAT_EQ(font->MeasureWidth("LEVEL 12\nLEVEL 1", 40.0f), w) << "widest line";
    EXPECT_GT(font->Ascent(), 0.5f);
    EXPECT_LT(font->Descent(), 0.0f);
    EXPECT_GT(font->Kerning('A', 'V'), -0.5f); // a pair the font kerns, or 0; never absurd
}

TEST(FontMetrics, Utf8DecodingToleratesBadBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    };
    // Each rejected byte gives one U+FFFD and decoding resumes at the next byte, so E2 82 followed
    // by x gives two replacements and then x. C0 AF would decode to '/' if overlong forms were
    // accepted. A hex escape in a C++ literal swallows every hex digit after it; the letters
    // placed directly after escapes here, t and x, are not hex digits.
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},             // cut short
        {"\x80x", {0xFFFD, 'x'}},       // stray continuation
        {"\xC0\xAF", {0xFFFD, 0xFFFD}}, // overlong
        {"\xE2\x82x", {0xFFFD, 0xFFFD, 'x'}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        // The loop has no increment of its own: NextCodepoint moves i past what it consumed. It
        // must advance by at least one byte even on bad input, or this never ends.
        for (size_t i = 0; i < c.text.size();) got.push_back(Font::NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.codepoints) << c.text;
    }
}

TEST(FontLoad, MissingOrBrokenFileIsReported) {
    // The capture has to exist before the loads whose messages it is asked about.
    LogCapture capture;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_TRUE(capture.Contains("/nonexistent/font.ttf"));
    const std::string notAFont = std::string(SB_SOURCE_DIR) + "/content/fonts/LICENSE-DejaVu.txt";
    EXPECT_EQ(Font::Load(notAFont), nullptr);
    EXPECT_TRUE(capture.Contains("not a TrueType font"));
}

class TextScene : public ::testing::Test {
protected:
    void SetUp() override { canvas = scene.MakeCanvas(); }
    // Adds a label centred on the canvas. The vertices stay out of date until the next
    // scene.Frame().
    Text* Label(const char* s, TextAnchor a, Vec2 size = {600, 300}, float fontSize = 40.0f) {
        Text* t = scene.MakeText(&canvas->gameObject(), "Label", s, fontSize, size);
        t->SetAlignment(a);
        return t;
    }
    UiScene scene;
    Canvas* canvas = nullptr;
};

TEST_F(TextScene, LevelLabelWidthIsStableAcrossScreens) {
    Text* t = Label("LEVEL 12", TextAnchor::MiddleCenter);
    scene.Frame();
    const float width = t->GetPreferredWidth();
    const Bounds atReference = BoundsOf(t->Vertices());
    EXPECT_GT(width, 0.0f);
    // "LEVEL 12" has eight characters, and without the space seven quads remain, so 28 vertices.
    EXPECT_EQ(t->Vertices().size(), 7u * 4u) << "seven glyphs, the space draws nothing";
    scene.SetScreen(540, 960); // canvas scale 0.5: glyphs rasterised at half the pixels
    scene.Frame();
    EXPECT_FLOAT_EQ(t->GetPreferredWidth(), width);
    const Bounds atHalf = BoundsOf(t->Vertices());
    // At scale 0.5 one raster pixel covers two canvas units, hence the tolerance of 2.
    EXPECT_NEAR(atHalf.maxX - atHalf.minX, atReference.maxX - atReference.minX, 2.0f)
        << "same extent in canvas units, up to a raster pixel";
    EXPECT_NEAR(atHalf.minX, atReference.minX, 2.0f);
    const Font* f = t->ResolveFont();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(width, f->MeasureWidth("LEVEL 12", 40.0f));
}

TEST_F(TextScene, AlignmentShiftsTheBlockInsideTheRectangle) {
    const Vec2 size{600, 300};
    Text* probe = Label("LEVEL 12", TextAnchor::UpperLeft, size);
    scene.Frame();
    const float width = probe->GetPreferredWidth();
    const float height = probe->GetPreferredHeight();
    const Bounds upperLeft = BoundsOf(probe->Vertices());
    struct Case {
        TextAnchor anchor;
        float dx, dy; // expected shift from upper-left
    };
    // Y points up, so moving down is negative. A block 200 wide and 50 high in the 600 x 300
    // rectangle would shift by ((600 - 200) / 2, -(300 - 50) / 2) = (200, -125) for MiddleCenter.
    const Case cases[] = {
        {TextAnchor::UpperCenter, (size.x - width) / 2, 0},
        {TextAnchor::UpperRight, size.x - width, 0},
        {TextAnchor::MiddleLeft, 0, -(size.y - height) / 2},
        {TextAnchor::MiddleCenter, (size.x - width) / 2, -(size.y - height) / 2},
        {TextAnchor::LowerRight, size.x - width, -(size.y - height)},
        {TextAnchor::LowerLeft, 0, -(size.y - height)},
    };
    for (const Case& c : cases) {
        probe->SetAlignment(c.anchor);
        scene.Frame();
        const Bounds b = BoundsOf(probe->Vertices());
        // The block moves without changing shape, so comparing one vertical and one horizontal
        // edge is enough to get the shift. The bearing of the first glyph is in both measurements
        // and cancels out.
        EXPECT_NEAR(b.minX - upperLeft.minX, c.dx, 1e-3f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(b.maxY - upperLeft.maxY, c.dy, 1e-3f) << static_cast<int>(c.anchor);
    }
    // Upper-left starts at the rectangle's left edge (plus the first glyph's bearing) and below its top.
    EXPECT_GE(upperLeft.minX, -size.x / 2);
    EXPECT_LT(upperLeft.minX, -size.x / 2 + 10.0f);
    EXPECT_LE(upperLeft.maxY, size.y / 2);
    EXPECT_GT(upperLeft.maxY, size.y / 2 - 15.0f);
}

TEST_F(TextScene, WrapBreaksAtSpacesAndNewlinesStartLines) {
    struct Case {
        const char* text;
        HorizontalWrapMode mode;
        float rectWidth;
        int lines;
    };
    // Eight W's on four lines means two fit into 100 units. In "A\n\nB" the empty middle line
    // draws nothing but still takes up height, so B sits two line heights below A and the count is
    // 1 + 2 = 3.
    const Case cases[] = {
        {"TEST AD", HorizontalWrapMode::Wrap, 1000, 1},    {"TEST AD", HorizontalWrapMode::Wrap, 150, 2},
        {"TEST AD", HorizontalWrapMode::Overflow, 150, 1}, {"TEST\nAD", HorizontalWrapMode::Overflow, 1000, 2},
        {"WWWWWWWW", HorizontalWrapMode::Wrap, 100, 4}, // one word too wide for the line breaks inside
        {"A\n\nB", HorizontalWrapMode::Wrap, 1000, 3},
    };
    for (const Case& c : cases) {
        Text* t = Label(c.text, TextAnchor::UpperLeft, {c.rectWidth, 400}, 40.0f);
        t->SetWrapMode(c.mode);
        scene.Frame();
        const float lineHeight = t->ResolveFont()->LineHeight() * 40.0f;
        const Bounds b = BoundsOf(t->Vertices());
        // The capitals stand on the baseline, so the lowest edge of the first glyph and that of
        // the whole text differ by nearly whole line heights. Rounding absorbs small differences
        // between glyph shapes.
        const Bounds first = BoundsOf(t->Vertices(), 0, 4);
        // Lines below the first drop by whole line heights.
        const int lines = 1 + static_cast<int>(std::lround((first.minY - b.minY) / lineHeight));
        EXPECT_EQ(lines, c.lines) << c.text << " in " << c.rectWidth;
        if (c.mode == HorizontalWrapMode::Wrap) {
            EXPECT_LE(b.maxX - b.minX, c.rectWidth + 1.0f) << c.text;
        }
        // Removed at once so that labels from earlier cases do not pile up on the canvas.
        scene.engine().DestroyImmediate(&t->gameObject());
    }
}

TEST_F(TextScene, EndPositionFollowsTheLastLine) {
    Text* t = Label("12", TextAnchor::MiddleLeft, {600, 100});
    const Rect r = t->GetRectTransform()->GetRect();
    // No frame is stepped in this test, so EndPosition has to work from the text and its settings,
    // not from vertices built earlier.
    const Vec2 end = t->EndPosition(r);
    EXPECT_NEAR(end.x, r.XMin() + t->GetPreferredWidth(), 1e-3f);
    EXPECT_NEAR(end.y, 0.0f, 15.0f);
    t->SetText("");
    EXPECT_NEAR(t->EndPosition(r).x, r.XMin(), 1e-3f);
    t->SetText("1\n22");
    // A middle-aligned block grows by half a line upwards and half a line downwards, so the last
    // line sinks by about half a line height, not a full one. That is why the margin is 20 at font
    // size 40.
    EXPECT_LT(t->EndPosition(r).y, end.y - 20.0f) << "second line is lower";
}

TEST_F(TextScene, GlyphsUseTheAtlasOfTheirFont) {
    Text* t = Label("LEVEL 12", TextAnchor::UpperLeft);
    scene.Frame();
    const auto draws = scene.Draws();
    // Must stop the test on failure, because draws[0] is read next.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->shader, "UIText");
    EXPECT_EQ(draws[0]->mainTexture, t->ResolveFont()->Atlas().get());
    // The first glyph's texels hold its coverage in red and alpha alike.
    const Texture2D& atlas = *t->ResolveFont()->Atlas();
    // Vertices 0 and 2 are opposite corners of the quad. Their UVs run from 0 to 1 over the atlas,
    // so multiplying by its width and height gives the texel range to scan.
    const Vec2 uvMin = t->Vertices()[0].uv0, uvMax = t->Vertices()[2].uv0;
    const int x0 = static_cast<int>(uvMin.x * static_cast<float>(atlas.Width()));
    const int x1 = static_cast<int>(uvMax.x * static_cast<float>(atlas.Width()));
    const int y0 = static_cast<int>(uvMin.y * static_cast<float>(atlas.Height()));
    const int y1 = static_cast<int>(uvMax.y * static_cast<float>(atlas.Height()));
    float most = 0.0f;
    bool sameChannels = true;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color c = atlas.GetPixel(x, y);
            most = std::max(most, c.a);
            sameChannels = sameChannels && c.r == c.a;
        }
    EXPECT_GT(most, 0.9f) << "an L is solid somewhere";
    EXPECT_TRUE(sameChannels);
    EXPECT_EQ(atlas.GetPixel(x0 - 1, (y0 + y1) / 2).a, 0.0f) << "blank padding beside the glyph";
}

TEST_F(TextScene, FullAtlasGrowsAndTextsRebuildOnTheNewOne) {
    auto font = LoadBundled();
    ASSERT_NE(font, nullptr);
    // Letters of size 200 are there to overflow the initial atlas. Both labels share one Font
    // object and therefore one atlas, so growth caused by this label also affects the small one.
    Text* big = Label("ABCDEFGHIJKLMNOPQRSTUVWXYZ", TextAnchor::UpperLeft, {6000, 400}, 200.0f);
    big->SetFont(font);
    Text* small = Label("LEVEL 12", TextAnchor::UpperLeft);
    small->SetFont(font);
    // Draw the small one first so its glyphs sit in the first atlas.
    big->gameObject().SetActive(false);
    scene.Frame();
    const uint32_t firstGeneration = font->AtlasGeneration();
    // Keeping a copy of the pointer holds the first atlas alive, so its address cannot be reused
    // and the final comparison is between two distinct live textures.
    const auto firstAtlas = font->Atlas();
    big->gameObject().SetActive(true);
    scene.Frame();
    EXPECT_GT(font->AtlasGeneration(), firstGeneration);
    EXPECT_GT(font->Atlas()->Width(), Font::kInitialAtlasSize);
    scene.Frame(); // the small text follows the new atlas
    for (const Text* t : {big, small}) {
        for (const UIVertex& v : t->Vertices()) {
            EXPECT_GE(v.uv0.x, 0.0f);
            EXPECT_LE(v.uv0.x, 1.0f);
        }
        EXPECT_EQ(t->MainTexture(scene.Canvases()), font->Atlas().get());
    }
    EXPECT_EQ(big->Vertices().size(), 26u * 4u);
    EXPECT_EQ(small->Vertices().size(), 7u * 4u);
    EXPECT_NE(firstAtlas.get(), font->Atlas().get());
}

TEST(TextWithoutFont, DrawsNothingAndSaysWhy) {
    LogCapture capture;
    UiScene scene;
    // Must follow the construction of UiScene, whose constructor sets the default path to the
    // bundled font.
    Font::SetDefaultPath("/nonexistent/DejaVuSans-Bold.ttf");
    Canvas* canvas = scene.MakeCanvas();
    Text* t = scene.MakeText(&canvas->gameObject(), "Label", "LEVEL 1", 40.0f, {300, 60});
    scene.Frame();
    // A second frame would repeat the message if the failed load were reported again, which the
    // count of 1 rules out.
    scene.Frame();
    EXPECT_TRUE(t->Vertices().empty());
    EXPECT_TRUE(scene.Draws().empty());
    EXPECT_EQ(t->GetPreferredWidth(), 0.0f);
    EXPECT_EQ(capture.Count("/nonexistent/DejaVuSans-Bold.ttf"), 1) << "said once";
    // The path is static and outlives this scene, so it is restored for whatever runs later in the
    // same process.
    Font::SetDefaultPath(std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf");
}

} // namespace
