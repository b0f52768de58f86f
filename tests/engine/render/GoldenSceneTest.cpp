// The game's looks, rendered headless through llvmpipe and compared with the
// pictures in tests/golden. Each scene also checks the few pixels that say
// what the picture is about, so a golden made from a wrong frame shows up.
#include "GlTestContext.h"
#include "GoldenImage.h"
#include "RenderTestKit.h"
#include "engine/render/Graphics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include <cmath>
#include <filesystem>

using eng::Color;
using eng::Vec2;
using eng::Vec3;

namespace {

const Color kPaper{0.96f, 0.95f, 0.92f, 1.0f};
const Color kInk{0.16f, 0.16f, 0.18f, 1.0f};
const Color kGuide{0.72f, 0.72f, 0.75f, 1.0f};
const Color kPink{0.93f, 0.42f, 0.55f, 1.0f};
const Color kYellow{0.98f, 0.80f, 0.25f, 1.0f};

} // namespace

// Gives each golden scene a paper-coloured camera and small builders for areas, strokes, lines and
// dots. A half height of 40 over 320 pixels makes one world unit 4 pixels, so the 180 pixel width
// shows x from -22.5 to 22.5. A test builds its scene, steps one frame, then uses that same shot
// for both the golden and the pixel probes.
class GoldenSceneTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here before the camera is made.
        if (IsSkipped() || HasFatalFailure()) return;
        MakeCamera(40.0f, {}, kPaper);
    }

    void TearDown() override {
        // The textures go back while the engine still exists, since the base TearDown destroys it
        // and Render() goes through it. After a skipped SetUp the list is empty, so Render() isn't
        // reached.
        for (const eng::RenderTextureHandle& t : borrowed) Render().ReleaseTemporary(t);
        GlTest::TearDown();
    }

    // A colour area as the game builds one: its mesh, a white paint texture
    // over its bounding box, and the given material showing that texture.
    struct Area {
        std::vector<Vec2> ring;
        Vec2 center, size;
        std::shared_ptr<eng::Mesh> mesh;
        eng::RenderTextureHandle paint;
        eng::MeshRenderer* renderer = nullptr;
    };

    // The ring gives both the bounding box and the mesh. The paint texture is 128 x 128 whatever
    // the area's size, so a larger area gets coarser paint. Its handle is also put in borrowed,
    // which is how TearDown finds it.
    Area MakeArea(std::vector<Vec2> ring, const std::string& shader, int order) {
        Area a;
        a.ring = std::move(ring);
        std::tie(a.center, a.size) = kit::Bounds(a.ring);
        a.mesh = kit::Polygon(a.ring);
        a.paint = Render().GetTemporary(128, 128, eng::RenderTextureFormat::Default);
        borrowed.push_back(a.paint);
        // The current target is remembered and put back after the clear; otherwise later drawing
        // would land in the paint texture.
        eng::RenderTexture* previous = eng::Graphics::GetRenderTarget();
        eng::Graphics::SetRenderTarget(a.paint.Get());
        // White stands for unpainted, and the scenes probe for it inside their areas.
        eng::Graphics::ClearColor(Color::White());
        eng::Graphics::SetRenderTarget(previous);
        a.renderer = kit::AddMesh("area", a.mesh, std::make_shared<eng::Material>(shader), order);
        // The texture is set on this renderer's property block, not on the material.
        eng::MaterialPropertyBlock block;
        block.SetTexture(eng::Shader::PropertyToID("_MainTex"), a.paint);
        a.renderer->SetPropertyBlock(block);
        return a;
    }

    // Bakes strokes into an area's paint texture through the draw material's pass 0.
    void Bake(const Area& a, const std::vector<std::pair<Vec2, Vec2>>& strokes, Color color, float halfWidth) {
        auto draw = kit::MakeMaterial("PaintStroke", color);
        // The box's centre and size let the shader map world positions onto the texture, so
        // strokes are given in world units, just like the ring.
        draw->SetVector("_CenterSize", eng::Vec4{a.center.x, a.center.y, a.size.x, a.size.y});
        auto mesh = kit::Strokes(strokes, halfWidth);
        eng::RenderTexture* previous = eng::Graphics::GetRenderTarget();
        eng::Graphics::SetRenderTarget(a.paint.Get());
        eng::Graphics::SetPass(*draw, 0);
        // This draws straight into the current target, not as part of a frame, so the target and
        // the pass must both be set before it.
        eng::Graphics::DrawMeshNow(*mesh);
        eng::Graphics::SetRenderTarget(previous);
    }

    // Points are world positions, as the object's transform is left alone. With loop set, the last
    // point is joined to the first, which closes an area's ring.
    eng::LineRenderer* Line(const std::vector<Vec2>& points, const std::string& shader, Color color, float width,
                            bool loop, int order) {
        eng::GameObject* go = eng::GameObject::Create("line");
        auto* line = go->AddComponent<eng::LineRenderer>();
        std::vector<Vec3> p;
        for (Vec2 v : points) p.push_back(Vec3{v, 0});
        line->SetPositions(p);
        line->SetWidth(width, width);
        line->SetLoop(loop);
        line->sortingOrder = order;
        line->SetSharedMaterial(kit::MakeMaterial(shader, color));
        return line;
    }

    eng::SpriteRenderer* Dot(Vec2 at, float size, Color color, int order) {
        auto material = kit::MakeMaterial("Dot");
        auto square = std::make_shared<eng::Texture2D>(16, 16);
        eng::GameObject* go = eng::GameObject::Create("dot");
        go->transform.SetPosition({at.x, at.y, 0});
        auto* sr = go->AddComponent<eng::SpriteRenderer>();
        // The second argument is pixels per unit: for size 3 it is 16 / 3 = 5.33, which makes the
        // 16 pixel texture 3 units wide. The round shape comes from the Dot material, not from the
        // texture.
        sr->SetSprite(eng::Sprite::FromTexture(square, 16.0f / size));
        sr->SetSharedMaterial(material);
        sr->SetColor(color);
        sr->sortingOrder = order;
        return sr;
    }

    // Paint textures taken by MakeArea and handed back in TearDown.
    std::vector<eng::RenderTextureHandle> borrowed;
};

TEST_F(GoldenSceneTest, StrokeHalfRevealedWithDotsAndGuide) {
    std::vector<Vec2> path;
    for (int i = 0; i <= 48; ++i) {
        const float t = static_cast<float>(i) / 48.0f;
        // One full sine wave climbing from y = -28 to y = 28 in 49 points, which stays inside the
        // view.
        path.push_back({12.0f * std::sin(6.2831853f * t), -28.0f + 56.0f * t});
    }
    eng::LineRenderer* line = Line(path, "OutlineReveal", kInk, 3.0f, false, 10);
    line->GetMaterial()->SetFloat("_DrawUVDistance", 0.5f);
    // Order 9 puts the guide under the line at 10, so revealed ink covers its dots; the two ink
    // dots at 11 lie on top of both.
    kit::AddMesh("guide", kit::Dots(kit::Along(path, 2.5f), 0.8f), kit::MakeMaterial("Dot", kGuide), 9);
    Dot(path.front(), 3.0f, kInk, 11);
    Dot(kit::PointAt(path, 0.5f), 3.0f, kInk, 11);

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(MatchesGolden(shot, "stroke_half_revealed"));
    // Drawn part: ink just off the path; ahead, only the guide dots (none between them).
    EXPECT_TRUE(ColorNear(PixelAt(shot, kit::PointAt(path, 0.3f) + Vec2{0.6f, 0}), kInk, 0.05f));
    // Three quarters along: well past the revealed half.
    const std::vector<Vec2> guide = kit::Along(path, 2.5f);
    // With at least 8 dots, ahead + 1 is a valid index: 8 gives ahead = 6 and a neighbour at 7,
    // the last one.
    ASSERT_GE(guide.size(), 8u);
    const size_t ahead = guide.size() * 3 / 4;
    EXPECT_TRUE(ColorNear(PixelAt(shot, (guide[ahead] + guide[ahead + 1]) * 0.5f), kPaper, 0.01f))
        << "line shown ahead";
    EXPECT_TRUE(ColorNear(PixelAt(shot, guide[ahead]), kGuide, 0.05f)) << "a guide dot ahead";
}

TEST_F(GoldenSceneTest, AreaStrokesBakedAndGrowingStayInsideItsMask) {
    Area area = MakeArea(kit::Blob({0, 0}, 14, 0.25f, 5), "AreaMask", 0);
    // With half-width 5 the strokes cover y from 3 to 13 and from -13 to -3, and they run well
    // past the area on both sides. The band between them stays white for the probe at (-8, 0).
    Bake(area, {{{-30, 8}, {30, 8}}, {{-30, -8}, {30, -8}}}, kPink, 5.0f);
    // Still growing: drawn in the scene over the area, kept inside by the mark.
    auto growing = kit::Strokes({{{4, -30}, {4, 30}}}, 3.0f);
    // Order 2 places it above the area at 0 and below the outline at 3. It covers x from 1 to 7,
    // so the probe at (4, 20) is on its path but beyond the area's edge.
    kit::AddMesh("growing", growing, kit::MakeMaterial("PaintStrokeMasked", kPink), 2);
    Line(area.ring, "OutlineDecor", kInk, 1.2f, true, 3);

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(MatchesGolden(shot, "area_strokes_in_mask"));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-8, 8}), kPink, 0.03f)) << "baked stroke inside";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 0}), kPink, 0.03f)) << "growing stroke inside";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-8, 0}), Color::White(), 0.02f)) << "unpainted inside";
    // Between two lobes, inside the bounding box and on both strokes' paths, but outside the area.
    EXPECT_TRUE(ColorNear(PixelAt(shot, {10.5f, 7.6f}), kPaper, 0.01f)) << "baked paint leaks out";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 20}), kPaper, 0.01f)) << "growing stroke leaks out";
}

TEST_F(GoldenSceneTest, PatternOverlayOnTheCurrentArea) {
    Area area = MakeArea(kit::Blob({0, 0}, 15, 0.2f, 4), "AreaMask", 0);
    auto pattern = std::make_shared<eng::Material>("Pattern");
    pattern->SetTexture("_MainTex", eng::ProceduralTextures::PatternTile(32));
    // Tiling grows with the box, at 0.2 repeats per world unit, so a tile is 5 units wide on an
    // area of any size. A box 30 units wide would get 6 repeats.
    pattern->SetVector("_MainTex_ST", eng::Vec4{area.size.x * 0.2f, area.size.y * 0.2f, 0, 0});
    pattern->SetFloat("_Alpha", 0.8f);
    kit::AddMesh("pattern", area.mesh, pattern, 1);
    Line(area.ring, "OutlineDecor", kInk, 1.2f, true, 3);

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(MatchesGolden(shot, "pattern_overlay"));
    int white = 0, striped = 0;
    // A step of 0.25 units is one pixel here, so this reads 81 neighbouring pixels along the
    // middle row. Blended pixels at a stripe's edge may count as neither kind, which is why the
    // limits below are loose.
    for (float x = -10; x <= 10; x += 0.25f) {
        const Color c = PixelAt(shot, {x, 0});
        if (ColorNear(c, Color::White(), 0.01f)) ++white;
        else if (c.b > c.r + 0.05f) ++striped; // the stripes are bluish grey over white
    }
    EXPECT_GT(white, 10);
    EXPECT_GT(striped, 10);
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 30}), kPaper, 0.01f)) << "no pattern outside";
}

TEST_F(GoldenSceneTest, FilledAreaNextToAnUnpaintedOne) {
    Area filled = MakeArea(kit::Blob({-10, 8}, 9, 0.15f, 3), "AreaPaint", 0);
    Area open = MakeArea(kit::Blob({10, -8}, 9, 0.15f, 6), "AreaPaint", 3);
    eng::RenderTexture* previous = eng::Graphics::GetRenderTarget();
    // Clearing the whole paint texture to yellow stands in for an area whose strokes have covered
    // it completely.
    eng::Graphics::SetRenderTarget(filled.paint.Get());
    eng::Graphics::ClearColor(kYellow);
    eng::Graphics::SetRenderTarget(previous);
    Line(filled.ring, "OutlineDecor", kInk, 1.2f, true, 10);
    Line(open.ring, "OutlineDecor", kInk, 1.2f, true, 10);

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(MatchesGolden(shot, "filled_area"));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-10, 8}), kYellow, 0.01f));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {10, -8}), Color::White(), 0.01f));
    // This point is 16 units below the filled area's centre and 20 left of the open one's, so it
    // belongs to neither.
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-10, -8}), kPaper, 0.01f));
}

TEST_F(GoldenSceneTest, InterfaceLabelReadsLevel12) {
    // The path is set before the label resolves its font below.
    eng::Font::SetDefaultPath(std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf");
    eng::GameObject* root = eng::GameObject::Create("Canvas");
    root->AddComponent<eng::Canvas>();
    eng::GameObject* panelObject = eng::GameObject::Create("Panel", root);
    auto* panelRect = panelObject->AddComponent<eng::RectTransform>();
    // Equal anchors pin the panel to the top middle of the screen, so sizeDelta is its real size
    // and not an addition to a stretched one.
    panelRect->anchorMin = panelRect->anchorMax = {0.5f, 1.0f};
    panelRect->anchoredPosition = {0, -70};
    panelRect->sizeDelta = {160, 56};
    panelObject->AddComponent<eng::CanvasGroup>()->alpha = 0.9f;
    panelObject->AddComponent<eng::Image>()->SetColor(kYellow);
    eng::GameObject* labelObject = eng::GameObject::Create("Label", panelObject);
    auto* labelRect = labelObject->AddComponent<eng::RectTransform>();
    labelRect->Stretch();
    auto* label = labelObject->AddComponent<eng::Text>();
    label->SetText("LEVEL 12");
    label->SetFontSize(26);
    label->SetAlignment(eng::TextAnchor::MiddleCenter);
    label->SetColor(kInk);
    // Stopping here reports a font problem as such, before it can show up as a golden mismatch.
    ASSERT_NE(label->ResolveFont(), nullptr) << "the bundled font does not load";

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(MatchesGolden(shot, "ui_label_level_12"));
    // Ink only inside the panel, and enough of it for eight bold glyphs.
    const int top = kHeight - 70 + 28, bottom = kHeight - 70 - 28, left = kWidth / 2 - 80, right = kWidth / 2 + 80;
    int inkInside = 0, inkOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = shot.At(x, y);
            // Red alone tells ink apart: ink is about 41, yellow 250 and paper 245. Pixels at
            // glyph edges that blend to above 90 are not counted.
            if (p[0] > 90) continue;
            const bool inPanel = y >= bottom && y < top && x >= left && x < right;
            (inPanel ? inkInside : inkOutside)++;
        }
    EXPECT_GT(inkInside, 500);
    EXPECT_EQ(inkOutside, 0);
    // The panel's group fades it to 0.9 over the paper.
    const uint8_t* panel = shot.At(left + 3, bottom + 3);
    // Blue is where yellow and paper differ most. The blend is 0.9 * 0.25 + 0.1 * 0.92 = 0.317, or
    // 81 of 255; an unfaded panel would give 64, well outside the tolerance of 2.
    EXPECT_NEAR(panel[2], static_cast<int>(255 * (0.9f * kYellow.b + 0.1f * kPaper.b) + 0.5f), 2);
}
