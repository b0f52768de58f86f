// What each of the game's materials shows, read back in pixels.
#include "GlTestContext.h"
#include "RenderTestKit.h"
#include "engine/render/Graphics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include <cmath>

using eng::Color;
using eng::Vec2;
using eng::Vec3;

namespace {

const Color kBackground{0.2f, 0.2f, 0.2f, 1.0f};
const Color kInk{0.1f, 0.3f, 0.8f, 1.0f};

// The narrow tolerance keeps blended edge pixels from passing as background.
bool IsBackground(const Color& c) { return ColorNear(c, kBackground, 0.01f); }

} // namespace

// Puts one material at a time in front of a dark grey camera and probes world points. A half
// height of 20 makes one unit 8 pixels and shows x from -11.25 to 11.25, so lines ending at 10 fit
// in the frame.
class MaterialPixelTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Without an engine no camera can be made, and the base SetUp may have stopped before
        // creating one.
        if (IsSkipped() || HasFatalFailure()) return;
        MakeCamera(20.0f, {}, kBackground);
    }

    // A straight line from (-10, 0) to (10, 0), 3 units wide: u = (x + 10) / 20.
    eng::LineRenderer* StraightLine(const std::string& shader, float reveal) {
        eng::GameObject* go = eng::GameObject::Create("line");
        auto* line = go->AddComponent<eng::LineRenderer>();
        const Vec3 points[] = {{-10, 0, 0}, {-5, 0, 0}, {0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
        line->SetPositions(points);
        line->SetWidth(3, 3);
        line->SetSharedMaterial(kit::MakeMaterial(shader, kInk));
        line->GetMaterial()->SetFloat("_DrawUVDistance", reveal);
        return line;
    }
};

TEST_F(MaterialPixelTest, OutlineRevealShowsTheLineUpToTheDrawnFraction) {
    struct Case {
        float reveal;
        bool shown[4]; // at u = 0.1, 0.4, 0.6, 0.9
    };
    const Case cases[] = {
        {0.0f, {false, false, false, false}},
        {0.5f, {true, true, false, false}},
        {1.0f, {true, true, true, true}},
        {1.0005f, {true, true, true, true}},
    };
    // One line serves all the cases: only its reveal value changes between frames, so this also
    // shows that a new value reaches the next frame. The case at 1.0005 checks that a value
    // slightly past the end still shows the whole line.
    eng::LineRenderer* line = StraightLine("OutlineReveal", 0);
    const float us[4] = {0.1f, 0.4f, 0.6f, 0.9f};
    for (const Case& c : cases) {
        line->GetMaterial()->SetFloat("_DrawUVDistance", c.reveal);
        const eng::Screenshot shot = Frame();
        for (int i = 0; i < 4; ++i) {
            // Turns u back into a world x: 0.1 becomes -8 and 0.6 becomes 2.
            const Color px = PixelAt(shot, {us[i] * 20 - 10, 0});
            if (c.shown[i]) EXPECT_TRUE(ColorNear(px, kInk)) << "reveal " << c.reveal << " u " << us[i];
            else EXPECT_TRUE(IsBackground(px)) << "reveal " << c.reveal << " u " << us[i];
        }
    }
}

TEST_F(MaterialPixelTest, OutlineDecorShowsTheWholeLineWhateverTheReveal) {
    // The same reveal of 0 hides an OutlineReveal line completely, so ink near both ends shows
    // that this material ignores it.
    StraightLine("OutlineDecor", 0);
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-9, 0}), kInk));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {9, 0}), kInk));
}

TEST_F(MaterialPixelTest, OutlineEdgesAreSoftAcrossTheLine) {
    StraightLine("OutlineDecor", 1);
    const eng::Screenshot shot = Frame();
    // Walk up from the middle: full ink, then at least one blended pixel, then background.
    const eng::Vec3 mid = camera->WorldToScreenPoint({0, 0, 0});
    const int x = static_cast<int>(mid.x);
    bool sawBlend = false, sawBackground = false;
    // Half the line's width is 1.5 units, or 12 pixels, so 20 steps are enough to leave it.
    for (int y = static_cast<int>(mid.y); y < static_cast<int>(mid.y) + 20; ++y) {
        const uint8_t* p = shot.At(x, y);
        // Alpha is fixed at 1 to match both reference colours, which leaves the comparison to red,
        // green and blue.
        const Color c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
        if (IsBackground(c)) {
            sawBackground = true;
            break;
        }
        if (!ColorNear(c, kInk, 0.02f)) sawBlend = true;
    }
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), kInk));
    EXPECT_TRUE(sawBlend);
    EXPECT_TRUE(sawBackground);
}

TEST_F(MaterialPixelTest, DotIsRoundAndTintedByColourAndVertexColour) {
    // The two tints multiply channel by channel: (1, 0.5, 1) times (0.5, 1, 1) gives the (0.5,
    // 0.5, 1) expected below.
    auto material = kit::MakeMaterial("Dot", Color{1, 0.5f, 1, 1});
    kit::AddMesh("dot", kit::Quad({0, 0}, {10, 10}, Color{0.5f, 1, 1, 1}), material);
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), Color{0.5f, 0.5f, 1, 1}));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4.5f, 0}), Color{0.5f, 0.5f, 1, 1})) << "inside the rim";
    // The disc's radius is 5. This point is inside the square but about 6.4 from the centre, while
    // (4.5, 0) is still within the disc.
    EXPECT_TRUE(IsBackground(PixelAt(shot, {4.5f, 4.5f}))) << "square corner outside the disc";
}

TEST_F(MaterialPixelTest, PaintStrokeHasRoundCapsAndASolidBody) {
    // One piece from (-5, 0) to (5, 0), half-width 4: caps reach 4 past each end.
    auto mesh = std::make_shared<eng::Mesh>();
    kit::AddPiece(*mesh, {-5, 0}, {5, 0}, 4);
    kit::AddMesh("piece", mesh, kit::MakeMaterial("PaintStroke", kInk));
    const eng::Screenshot shot = Frame();
    struct Probe {
        Vec2 at;
        bool painted;
    };
    const Probe probes[] = {
        {{0, 0}, true},         {{0, 3}, true},         {{0, -3}, true},    // body
        {{-8, 0}, true},        {{8, 0}, true},         {{-7, 1.5f}, true}, // inside the caps
        {{-8.6f, 3.5f}, false}, {{8.6f, -3.5f}, false},                     // cap corners cut round
        {{0, 4.6f}, false},     {{-9.6f, 0}, false},                        // beyond the rim
    };
    // The cap corner at (-8.6, 3.5) is 5.0 away from the piece's end at (-5, 0), so it is outside
    // the radius of 4 although a square cap would cover it. The point (-7, 1.5) is only 2.5 away.
    for (const Probe& p : probes) {
        const Color c = PixelAt(shot, p.at);
        if (p.painted) EXPECT_TRUE(ColorNear(c, kInk, 0.03f)) << p.at.x << ", " << p.at.y;
        else EXPECT_TRUE(IsBackground(c)) << p.at.x << ", " << p.at.y;
    }
}

TEST_F(MaterialPixelTest, BakePassMapsLevelPointsThroughCenterSize) {
    // Paint texture over the box centred (30, 20), 40 x 20 units.
    const eng::RenderTextureHandle lent = Render().GetTemporary(64, 64, eng::RenderTextureFormat::Default);
    eng::RenderTexture* paint = lent.Get();
    auto brush = kit::MakeMaterial("PaintStroke", Color{1, 0, 0, 1});
    // A point maps to (point - centre) / size + 0.5, so x = 40 gives 10 / 40 + 0.5 = 0.75, which
    // is column 48 of 64.
    brush->SetVector("_CenterSize", eng::Vec4{30, 20, 40, 20});
    auto mesh = std::make_shared<eng::Mesh>();
    kit::AddPiece(*mesh, {40, 20}, {40.01f, 20}, 2); // a dot at 3/4 across, half-way up

    eng::RenderTexture* previous = eng::Graphics::GetRenderTarget();
    eng::Graphics::SetRenderTarget(paint);
    // On white, green shows whether a texel was painted: 255 is untouched and 0 is covered by the
    // red brush.
    eng::Graphics::ClearColor(Color::White());
    eng::Graphics::SetPass(*brush, 0);
    eng::Graphics::DrawMeshNow(*mesh);
    eng::Graphics::SetRenderTarget(previous);

    eng::Screenshot shot;
    // Reads the paint texture itself instead of the screen; no frame is stepped in this test.
    ASSERT_TRUE(shot.Capture(Backend(), paint, 64, 64));
    // (40, 20) lands on texture (0.75, 0.5); a radius of 2 units is 3.2 texels across, 6.4 up.
    const uint8_t* centre = shot.At(48, 32);
    EXPECT_EQ(centre[0], 255);
    EXPECT_LT(centre[1], 10);
    EXPECT_EQ(shot.At(48, 34)[1], 0) << "2 texels up is still inside (6.4 texels tall)";
    EXPECT_EQ(shot.At(48, 40)[1], 255) << "8 texels up is outside";
    EXPECT_EQ(shot.At(53, 32)[1], 255) << "5 texels right is outside (3.2 texels wide)";
    // Column 16 is 64 - 48, where the dot would appear if x were flipped.
    EXPECT_EQ(shot.At(16, 32)[1], 255) << "mirror point stays unpainted";
    EXPECT_EQ(centre[3], 255) << "painting keeps the texture opaque";
    Render().ReleaseTemporary(lent);
}

TEST_F(MaterialPixelTest, PatternFollowsItsTilingAndAlpha) {
    auto area = std::make_shared<eng::Material>("AreaPaint");
    auto mesh = kit::Quad({0, 0}, {16, 16});
    kit::AddMesh("area", mesh, area, 0);
    auto pattern = std::make_shared<eng::Material>("Pattern");
    pattern->SetTexture("_MainTex", eng::ProceduralTextures::PatternTile(32, 2, Color{0, 0, 0, 1}));
    eng::MeshRenderer* overlay = kit::AddMesh("pattern", mesh, pattern, 1);
    (void)overlay;

    // Dark runs along the bottom row of the quad; doubling the tiling doubles them.
    auto darkRuns = [&](const eng::Screenshot& shot) {
        // Counts changes from light to dark, so a stripe several samples wide counts once. A step
        // of 0.05 units is 0.4 pixels, fine enough not to jump over a pixel, and 7.9 stays just
        // inside the quad's edge at 8.
        int runs = 0;
        bool dark = false;
        for (float x = -7.9f; x < 7.9f; x += 0.05f) {
            const bool now = PixelAt(shot, {x, -7.5f}).r < 0.5f;
            if (now && !dark) ++runs;
            dark = now;
        }
        return runs;
    };
    pattern->SetFloat("_Alpha", 0.0f);
    pattern->SetVector("_MainTex_ST", eng::Vec4{2, 2, 0, 0});
    EXPECT_EQ(darkRuns(Frame()), 0) << "alpha 0 hides the overlay";
    pattern->SetFloat("_Alpha", 1.0f);
    // Two stripes per tile and two repeats make about four runs. The checks below leave room for
    // one because a stripe can be cut at either end of the row.
    const int two = darkRuns(Frame());
    pattern->SetVector("_MainTex_ST", eng::Vec4{4, 4, 0, 0});
    const int four = darkRuns(Frame());
    EXPECT_GE(two, 3);
    EXPECT_NEAR(four, 2 * two, 1);
    pattern->SetFloat("_Alpha", 0.5f);
    const eng::Screenshot half = Frame();
    bool sawHalf = false;
    // Black at alpha 0.5 over white gives 0.5. Stripe edges are lighter, so the search goes on
    // until one sample is close enough.
    for (float x = -7.9f; x < 7.9f && !sawHalf; x += 0.05f)
        sawHalf = std::fabs(PixelAt(half, {x, -7.5f}).r - 0.5f) < 0.03f;
    EXPECT_TRUE(sawHalf) << "the darkest stripe pixels are half-way to white";
}

TEST_F(MaterialPixelTest, UiTextTakesCoverageFromTheAtlasAlpha) {
    auto atlas = std::make_shared<eng::Texture2D>(2, 1);
    atlas->SetPixel(0, 0, Color{1, 1, 1, 0});
    atlas->SetPixel(1, 0, Color{1, 1, 1, 1});
    // Point filtering keeps the two texels apart; blending would give the quads partial coverage.
    atlas->filterMode = eng::FilterMode::Point;
    auto text = std::make_shared<eng::Material>("UIText");
    text->SetTexture("_MainTex", atlas);
    // The last two arguments are texture corners: u from 0.1 to 0.4 stays in the clear left texel,
    // and 0.6 to 0.9 in the opaque right one.
    kit::AddMesh("empty", kit::Quad({-5, 0}, {4, 4}, kInk, {0.1f, 0.1f}, {0.4f, 0.9f}), text);
    kit::AddMesh("inked", kit::Quad({5, 0}, {4, 4}, kInk, {0.6f, 0.1f}, {0.9f, 0.9f}), text);
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(IsBackground(PixelAt(shot, {-5, 0})));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {5, 0}), kInk)) << "text colour comes from the vertices";
}
