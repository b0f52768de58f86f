/*
 * Exercises a paintable area from setup to destruction: the mesh, collider and paint textures
 * built from its polygons, the sorting and material switches, the pulsing pattern, and what is
 * handed back at the end. Most tests get an area from MakeArea, act on it, then read the results
 * from its renderers, the shared materials or the render system. The colour and pattern materials
 * are shared between areas, so setting up or switching one area can change what another test
 * object would read from them. Time moves only when a test steps frames, so texture and pool
 * counts are read at known points.
 */
#include "AreaTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/MeshFilter.h"
#include <set>

using eng::Vec2;
using eng::Vec3;

namespace {

const int kMainTexId = eng::Shader::PropertyToID("_MainTex");
const int kMainTexStId = eng::Shader::PropertyToID("_MainTex_ST");
const int kAlphaId = eng::Shader::PropertyToID("_Alpha");

using ColorAreaSetup = AreaFixture;

// Finds the filter through the renderer's own game object, since the renderer holds no mesh
// itself. Callers dereference the result at once, so it suits only renderers whose object also has
// a filter.
eng::MeshFilter* FilterOf(const eng::Ref<eng::MeshRenderer>& r) {
    return r->gameObject().GetComponent<eng::MeshFilter>();
}

// The corners span x from -4 to 16 and y from 2 to 12, which gives the centre (6, 7) and size (20,
// 10). An off-origin rectangle is used so that a bound measured from zero would not pass.
TEST_F(ColorAreaSetup, OnePolygonBuildsMeshBoundsAndTextureCoordinates) {
    const std::vector<Vec2> quad{{-4, 2}, {-4, 12}, {16, 12}, {16, 2}};
    ColorArea* area = MakeArea(quad);

    EXPECT_EQ(area->Center(), (Vec2{6, 7}));
    EXPECT_EQ(area->Size(), (Vec2{20, 10}));
    const eng::Mesh& m = *area->AreaMesh();
    EXPECT_TRUE(m.IsDynamic());
    ASSERT_EQ(m.VertexCount(), 4u);
    ASSERT_EQ(m.UVs().size(), 4u);
    for (size_t i = 0; i < quad.size(); ++i) {
        EXPECT_EQ(m.Vertices()[i], (Vec3{quad[i].x, quad[i].y, 0}));
        // So a level point p sits at texture position (p - center) / size + 0.5.
        const Vec2 expected = Vec2{(quad[i].x - area->Center().x) / area->Size().x + 0.5f,
                                   (quad[i].y - area->Center().y) / area->Size().y + 0.5f};
        // Worked through, corner (-4, 2) gives (-10 / 20 + 0.5, -5 / 10 + 0.5) = (0, 0), and the
        // opposite corner (16, 12) gives (1, 1).
        EXPECT_EQ(m.UVs()[i], expected);
    }
    // Two triangles split the quad along the diagonal from point 0 to point 2.
    EXPECT_EQ(m.Indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    // The pattern shares the area mesh; the temporary strokes have their own; the snapped one hangs nowhere.
    EXPECT_EQ(FilterOf(area->meshRenderer)->mesh, area->AreaMesh());
    EXPECT_EQ(FilterOf(area->patternRenderer)->mesh, area->AreaMesh());
    // Sharing is by pointer: these comparisons would fail for a copy with equal vertices, and a
    // later change to the mesh would then not show.
    EXPECT_EQ(FilterOf(area->tempDrawMeshRenderer)->mesh, area->TempDrawMesh());
    ASSERT_TRUE(area->TempDrawMesh() && area->SnapDrawMesh());
    EXPECT_TRUE(area->TempDrawMesh()->IsDynamic());
    EXPECT_TRUE(area->SnapDrawMesh()->IsDynamic());
    EXPECT_NE(area->SnapDrawMesh(), area->TempDrawMesh());

    // A fresh area has no points, and yet it is not completed: having nothing left to cover is not
    // enough until something is drawn.
    EXPECT_TRUE(area->CachedAreaPoints().empty());
    EXPECT_TRUE(area->RuntimeAreaPoints().empty());
    EXPECT_FALSE(area->PolygonCollider());
    EXPECT_FALSE(area->IsCompleted());
    EXPECT_FALSE(area->IsFilled());
    EXPECT_EQ(area->GetDrawLength(), 0.0f);
}

TEST_F(ColorAreaSetup, PaintTextureIsCreatedClearedWhiteAndBoundOnTheSharedMaterial) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 20, 10));
    eng::RenderTexture* rt = area->PaintTarget();
    ASSERT_NE(rt, nullptr);
    EXPECT_TRUE(rt->IsCreated());
    // The one shown and the one the next paint goes into, of one size.
    EXPECT_EQ(Render().PooledInUse(), 2u);
    eng::RenderTexture* next = area->NextPaintTarget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, rt);
    EXPECT_TRUE(next->IsCreated());
    EXPECT_EQ(next->Width(), rt->Width());
    EXPECT_EQ(next->Height(), rt->Height());

    const auto cmds = CommandsOn(rt);
    // Exactly one clear must exist before the loop looks at colours; without this count a texture
    // that was never cleared would pass the loop unchecked.
    ASSERT_EQ(Count(eng::RenderCommandKind::Clear, rt), 1);
    for (const auto& c : cmds)
        if (c.kind == eng::RenderCommandKind::Clear) {
            EXPECT_EQ(c.color, eng::Color::White());
        }
    EXPECT_EQ(Render().RenderTarget(), nullptr); // the previous target is back

    EXPECT_EQ(assets.colorMaterial->GetSampledTexture(kMainTexId), rt);
    // The last area set up wins the shared binding.
    ColorArea* second = MakeArea(Rectangle({0, 0}, 3, 3));
    EXPECT_EQ(assets.colorMaterial->GetSampledTexture(kMainTexId), second->PaintTarget());
}

TEST_F(ColorAreaSetup, SeveralPolygonsOffsetLaterIndicesAndShareOneBound) {
    const std::vector<std::vector<Vec2>> polygons{
        Rectangle({0, 0}, 10, 10),
        {{30, 0}, {30, 5}, {35, 0}}, // three points, any winding: 0 1 2
        Rectangle({-5, 20}, 2, 2),
    };
    ColorArea* area = MakeArea(polygons, true);

    // Each polygon's indices start after the vertices of those before it: the rectangle takes 0 to
    // 3, the triangle 4 to 6 and the last rectangle 7 to 10. A missing offset would draw later
    // polygons with the first one's corners.
    const std::vector<uint32_t> expected{0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9, 7, 9, 10};
    EXPECT_EQ(area->AreaMesh()->Indices(), expected);
    ASSERT_EQ(area->AreaMesh()->VertexCount(), 11u);
    EXPECT_EQ(area->AreaMesh()->Vertices()[4], (Vec3{30, 0, 0}));
    EXPECT_EQ(area->AreaMesh()->Vertices()[10], (Vec3{-3, 20, 0}));
    // One bound covers all three polygons: x runs from -5 to 35 and y from 0 to 22, so the centre
    // is (15, 11) and the size (40, 22).
    EXPECT_EQ(area->Center(), (Vec2{15, 11}));
    EXPECT_EQ(area->Size(), (Vec2{40, 22}));
    // Vertex 7 is (-5, 20), on the left edge of the common bound: x is (-5 - 15) / 40 + 0.5 = 0
    // and y is (20 - 11) / 22 + 0.5 = 20 / 22.
    EXPECT_EQ(area->AreaMesh()->UVs()[7], (Vec2{0, 20.0f / 22.0f}));

    ASSERT_TRUE(area->PolygonCollider());
    EXPECT_EQ(area->PolygonCollider()->pathCount(), 3);
    EXPECT_EQ(area->PolygonCollider()->GetPath(1).size(), 3u);
    // Each path is its own polygon: inside the second stays, outside all snaps to the nearest.
    EXPECT_EQ(area->PolygonCollider()->ClosestPoint({31, 1}), (Vec2{31, 1}));
    // From (18, 5) the first rectangle's right edge at x = 10 is 8 away, while the triangle starts
    // at x = 30, 12 away, so the rectangle wins.
    EXPECT_EQ(area->PolygonCollider()->ClosestPoint({18, 5}), (Vec2{10, 5}));
}

// An area set up hidden has everything but its triangles; they come when it
// is shown (or asked for) and are those an area set up in sight gets.
TEST_F(ColorAreaSetup, AHiddenAreasTrianglesWaitUntilItIsShown) {
    const std::vector<std::vector<Vec2>> polygons{
        Rectangle({0, 0}, 10, 10), {{30, 0}, {30, 5}, {35, 0}}, Rectangle({-5, 20}, 2, 2)};
    // Three rings, one ring and none. The empty case matters because its index list is empty both
    // before and after showing, so only the pending flag can tell the two states apart.
    const std::vector<std::vector<std::vector<Vec2>>> cases{polygons, {polygons[0]}, {}};
    for (const auto& rings : cases) {
        SCOPED_TRACE(rings.size());
        ColorArea* shown = MakeArea(rings, true);
        EXPECT_FALSE(shown->TrianglesPending());

        ColorArea* hidden = areaTemplate.Instantiate()->GetComponent<ColorArea>();
        // The object must be inactive before Initialize runs, as that is what makes the setup put
        // its triangles off.
        hidden->gameObject().SetActive(false);
        hidden->Initialize(rings, true);
        EXPECT_TRUE(hidden->TrianglesPending());
        EXPECT_TRUE(hidden->AreaMesh()->Indices().empty());
        EXPECT_EQ(hidden->AreaMesh()->Vertices(), shown->AreaMesh()->Vertices());
        EXPECT_EQ(hidden->AreaMesh()->UVs(), shown->AreaMesh()->UVs());
        EXPECT_EQ(hidden->AreaMesh()->BoundsMin(), shown->AreaMesh()->BoundsMin());
        EXPECT_EQ(hidden->AreaMesh()->BoundsMax(), shown->AreaMesh()->BoundsMax());
        EXPECT_EQ(hidden->Center(), shown->Center());
        EXPECT_EQ(hidden->Size(), shown->Size());
        EXPECT_EQ(hidden->PolygonCollider()->pathCount(), shown->PolygonCollider()->pathCount());

        // Activation alone builds the triangles; no frame has to pass and no further call is
        // needed.
        hidden->gameObject().SetActive(true);
        EXPECT_FALSE(hidden->TrianglesPending());
        EXPECT_EQ(hidden->AreaMesh()->Indices(), shown->AreaMesh()->Indices());
        EXPECT_EQ(hidden->AreaMesh()->Indices().empty(), rings.empty());
        // The return value tells whether this call built anything, so false here shows that
        // activation has already done the work.
        EXPECT_FALSE(hidden->PrepareTriangles()) << "made once";

        // Asked for while still hidden, then set up again: the new rings' triangles, not the old.
        ColorArea* asked = areaTemplate.Instantiate()->GetComponent<ColorArea>();
        asked->gameObject().SetActive(false);
        asked->Initialize(std::vector<Vec2>{{0, 0}, {0, 4}, {4, 4}}, false);
        EXPECT_TRUE(asked->PrepareTriangles());
        EXPECT_EQ(asked->AreaMesh()->Indices().size(), 3u);
        // This second setup has to drop the three indices just built and become pending again, or
        // activation would leave the old triangle over the new vertices.
        asked->Initialize(rings, false);
        asked->gameObject().SetActive(true);
        EXPECT_EQ(asked->AreaMesh()->Indices(), shown->AreaMesh()->Indices());
    }
}

// Each loop walks one side of a 10 by 10 square in steps of 0.5 and stops one step short of the
// corner, where the next loop begins, so no point occurs twice. Of the 80 points only the four
// corners change direction, and only they remain in the collider.
TEST_F(ColorAreaSetup, BoundIsTheSimplifiedPolygon) {
    std::vector<Vec2> sampled;
    for (int i = 0; i < 20; ++i) sampled.push_back({0, i * 0.5f});
    for (int i = 0; i < 20; ++i) sampled.push_back({i * 0.5f, 10});
    for (int i = 0; i < 20; ++i) sampled.push_back({10, 10 - i * 0.5f});
    for (int i = 0; i < 20; ++i) sampled.push_back({10 - i * 0.5f, 0});
    ColorArea* area = MakeArea(sampled, true);
    ASSERT_TRUE(area->PolygonCollider());
    EXPECT_EQ(area->PolygonCollider().Get(), area->gameObject().GetComponent<eng::PolygonCollider2D>());
    ASSERT_EQ(area->PolygonCollider()->pathCount(), 1);
    const auto path = area->PolygonCollider()->GetPath(0);
    EXPECT_EQ(std::vector<Vec2>(path.begin(), path.end()), (std::vector<Vec2>{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_EQ(area->AreaMesh()->VertexCount(), sampled.size()); // the mesh keeps every point
}

// One row of the size table: a screen height and an area size in, the expected paint texture size
// in texels out.
struct TextureCase {
    const char* name;
    int screenHeight;
    Vec2 size;
    int width, height;
};

// At height 1920 the expected sizes fit ten texels per unit, cut to a whole number, rounded up to
// a power of two and held between 64 and 512, each side on its own. So 30 x 20 gives 300 x 200 and
// then 512 x 256, while 6.59 gives 65 and then 128.
TEST_F(ColorAreaSetup, PaintTextureSizeRule) {
    const TextureCase cases[] = {
        {"30 x 20", 1920, {30, 20}, 512, 256},
        {"3 x 2 is tiny", 1920, {3, 2}, 64, 64},
        {"100 x 80 is capped", 1920, {100, 80}, 512, 512},
        {"sides chosen independently", 1920, {3, 100}, 64, 512},
        {"exact powers stay", 1920, {12.8f, 25.6f}, 128, 256},
        {"just above a power doubles", 1920, {12.9f, 25.7f}, 256, 512},
        {"truncated before rounding up", 1920, {6.45f, 6.49f}, 64, 64},
        {"6.59 truncates to 65 texels", 1920, {6.59f, 3}, 128, 64},
        {"lower screens give fewer texels", 1280, {20, 20}, 256, 256},
        {"a flat area", 1920, {40, 0}, 512, 64},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The height has to be set before the area is made, because the texture is already sized
        // when MakeArea returns.
        Render().SetScreenSize(1080, k.screenHeight);
        ColorArea* area = MakeArea(Rectangle({0, 0}, k.size.x, k.size.y));
        ASSERT_NE(area->PaintTarget(), nullptr);
        EXPECT_EQ(area->PaintTarget()->Width(), k.width);
        EXPECT_EQ(area->PaintTarget()->Height(), k.height);
        EXPECT_EQ(area->PaintTarget()->Format(), eng::RenderTextureFormat::Default);
        // Destroying each area within the loop returns its textures to the pool, which the count
        // of zero after the loop relies on.
        engine.DestroyImmediate(&area->gameObject());
    }
    EXPECT_EQ(Render().PooledInUse(), 0u);
}

TEST_F(ColorAreaSetup, SetAreaPointsReplacesBothArrays) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 50, 50));
    area->SetAreaPoints(std::vector<Vec2>{{5, 5}, {45, 45}, {25, 25}});
    EXPECT_EQ(area->RuntimeAreaPoints(), area->CachedAreaPoints());
    // The stroke from (0, 0) to (10, 10) passes through (5, 5) and takes that point off the
    // runtime array; the other two are too far away. The arrays now differ, so the next call has
    // to reset both.
    area->Draw({0, 0}, {10, 10});
    EXPECT_EQ(area->RuntimeAreaPoints().size(), 2u);

    const std::vector<Vec2> second{{1, 1}, {2, 2}};
    area->SetAreaPoints(second);
    EXPECT_EQ(area->CachedAreaPoints(), second);
    EXPECT_EQ(area->RuntimeAreaPoints(), second);
}

TEST_F(ColorAreaSetup, LayerOrderTakesThreeConsecutiveOrders) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 5, 5));
    // Zero and negative orders are included because the two layers above are plain offsets: 3 * 7
    // - 100 is -79, so the pattern gets -78 and the temporary strokes -77.
    for (int order : {5, 0, -100, 3 * 7 - 100}) {
        SCOPED_TRACE(order);
        area->SetLayerOrder(order);
        EXPECT_EQ(area->meshRenderer->sortingOrder, order);
        EXPECT_EQ(area->patternRenderer->sortingOrder, order + 1);
        EXPECT_EQ(area->tempDrawMeshRenderer->sortingOrder, order + 2);
    }
}

TEST_F(ColorAreaSetup, ColorDrawMaskSwitchesTheAreaMaterial) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 5, 5));
    EXPECT_EQ(area->meshRenderer->GetSharedMaterial(), assets.colorMaterial);
    area->SetAsColorDrawMask(true);
    EXPECT_EQ(area->meshRenderer->GetSharedMaterial(), assets.colorStencilMaskMaterial);
    // The stencil mode is checked as well as the pointer, since a mask material that did not write
    // the stencil would pass the comparison above and still mask nothing.
    EXPECT_EQ(area->meshRenderer->GetSharedMaterial()->stencil, eng::StencilMode::WriteMask);
    area->SetAsColorDrawMask(false);
    EXPECT_EQ(area->meshRenderer->GetSharedMaterial(), assets.colorMaterial);
}

// Steps the pattern's pulse in time and reads it back from the shared pattern material, where the
// tween writes its alpha.
class ColorAreaPattern : public AreaFixture {
protected:
    float Alpha() const { return assets.patternMaterial->GetFloat(kAlphaId); }
    void Run(float seconds) {
        // Time is turned into whole frames at 60 per second, so 0.75 seconds is 45 frames.
        // Rounding rather than truncating keeps a product just under a whole number from losing a
        // frame.
        const int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) Frame();
    }
};

TEST_F(ColorAreaPattern, EnabledPulsesAlphaBackAndForthForever) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 30, 20));
    area->SetPatternEnabled(true);
    EXPECT_TRUE(area->patternRenderer->gameObject().ActiveSelf());
    EXPECT_EQ(Alpha(), 0.0f);
    // The tiling follows the area's size, one repeat per 5 units here: 30 / 5 = 6 across and 20 /
    // 5 = 4 up, which keeps the pattern square.
    EXPECT_EQ(assets.patternMaterial->GetVector(kMainTexStId), (eng::Vec4{6, 4, 0, 0}));
    EXPECT_TRUE(engine.GetSystem<eng::TweenSystem>().IsTweening(assets.patternMaterial.get()));

    Run(0.5f);
    // Halfway up, only a loose range is checked, so the test does not depend on the exact easing
    // curve.
    const float rising = Alpha();
    EXPECT_GT(rising, 0.2f);
    EXPECT_LT(rising, 1.0f);
    Run(0.5f);
    EXPECT_NEAR(Alpha(), 1.0f, 1e-4f);
    Run(0.5f);
    EXPECT_LT(Alpha(), 1.0f);
    Run(0.5f);
    EXPECT_NEAR(Alpha(), 0.0f, 1e-4f);
    // A full cycle takes two seconds, one up and one down, so ten seconds are five whole cycles
    // and end at 0 again. The extra second after that ends at the top.
    Run(10.0f); // still looping
    EXPECT_NEAR(Alpha(), 0.0f, 1e-4f);
    Run(1.0f);
    EXPECT_NEAR(Alpha(), 1.0f, 1e-4f);
    EXPECT_TRUE(area->PatternTween().IsActive());
}

TEST_F(ColorAreaPattern, EnablingAgainRestartsFromZero) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 30, 20));
    area->SetPatternEnabled(true);
    Run(0.75f);
    ASSERT_GT(Alpha(), 0.5f);
    area->SetPatternEnabled(true);
    EXPECT_EQ(Alpha(), 0.0f);
    // One active tween means the earlier pulse was replaced. Two tweens on the same material would
    // both write its alpha each frame.
    EXPECT_EQ(engine.GetSystem<eng::TweenSystem>().ActiveCount(), 1);
    // A second after the restart the alpha is at its peak. Had the old pulse gone on, it would be
    // 1.75 seconds in and on its way down.
    Run(1.0f);
    EXPECT_NEAR(Alpha(), 1.0f, 1e-4f);
}

TEST_F(ColorAreaPattern, DisablingStopsWhereItIsHidesAndBindsTheAreasOwnTexture) {
    ColorArea* a = MakeArea(Rectangle({0, 0}, 30, 20));
    ColorArea* b = MakeArea(Rectangle({0, 0}, 3, 2));
    a->SetPatternEnabled(true);
    Run(0.5f);
    const float stopped = Alpha();
    a->SetPatternEnabled(false);
    EXPECT_FALSE(a->patternRenderer->gameObject().ActiveSelf());
    EXPECT_FALSE(a->PatternTween().IsActive());
    // Half a second more would move the alpha if a tween were still running, so an unchanged value
    // shows that the pulse has really stopped and not just been hidden.
    Run(0.5f);
    EXPECT_EQ(Alpha(), stopped);

    // This area's pattern was never enabled, yet switching it off must still bind its own texture.
    b->SetPatternEnabled(false);
    // Both areas share the material (bound to the last one set up) yet each shows its own texture.
    EXPECT_EQ(assets.colorMaterial->GetSampledTexture(kMainTexId), b->PaintTarget());
    // The texture is set in the renderer's property block, which overrides the shared material for
    // that renderer alone; without it the first area would show the second one's paint.
    EXPECT_EQ(a->meshRenderer->PropertyBlock().GetSampledTexture(kMainTexId), a->PaintTarget());
    EXPECT_EQ(b->meshRenderer->PropertyBlock().GetSampledTexture(kMainTexId), b->PaintTarget());
    EXPECT_NE(a->PaintTarget(), b->PaintTarget());
}

TEST_F(ColorAreaPattern, PulseEndsWithTheArea) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 30, 20));
    area->SetPatternEnabled(true);
    Run(0.25f);
    engine.Destroy(&area->gameObject());
    // Destroy leaves the removal to the engine's frame, so one frame has to pass before the last
    // alpha is read.
    Frame();
    const float last = Alpha();
    Run(0.5f);
    EXPECT_EQ(Alpha(), last);
    EXPECT_FALSE(engine.GetSystem<eng::TweenSystem>().IsTweening(assets.patternMaterial.get()));
}

TEST_F(ColorAreaSetup, RandomAreaPointNeverPicksTheLast) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 30, 20));
    const std::vector<Vec2> points{{1, 1}, {2, 2}, {3, 3}};
    area->SetAreaPoints(points);
    // A fixed seed makes the 200 draws repeatable, and with two candidates that many draws leave
    // practically no chance of missing one.
    eng::Random::InitState(1234);
    std::set<std::pair<float, float>> seen;
    for (int i = 0; i < 200; ++i) {
        const Vec2 p = area->GetRandomAreaPoint();
        seen.insert({p.x, p.y});
    }
    // With three points only the first two are ever picked. A single point, tested next, is the
    // exception: it is returned although it is also the last.
    EXPECT_EQ(seen, (std::set<std::pair<float, float>>{{1, 1}, {2, 2}}));

    area->SetAreaPoints(std::vector<Vec2>{{7, 8}});
    EXPECT_EQ(area->GetRandomAreaPoint(), (Vec2{7, 8}));
    // With no points the centre serves as the place.
    area->SetAreaPoints({});
    EXPECT_EQ(area->GetRandomAreaPoint(), (Vec2{15, 10}));
}

TEST_F(ColorAreaSetup, DestructionGivesEverythingBack) {
    ColorArea* area = MakeArea(Rectangle({0, 0}, 30, 20));
    area->SetAreaPoints(std::vector<Vec2>{{1, 1}});
    area->Draw({0, 0}, {10, 0});
    Frame();
    // These shared pointers keep the meshes alive past the area, so that their vertex counts can
    // still be read after it is gone.
    const std::shared_ptr<eng::Mesh> mesh = area->AreaMesh(), temp = area->TempDrawMesh(), snap = area->SnapDrawMesh();
    // The stroke mesh must hold something now, or finding it empty after the destruction would
    // prove nothing.
    ASSERT_GT(temp->VertexCount(), 0u);
    eng::RenderTexture* rt = area->PaintTarget();
    const eng::RenderTextureHandle given = area->PaintTexture();
    eng::RenderTexture* back = area->NextPaintTarget();
    ASSERT_EQ(Render().PooledInUse(), 2u);

    engine.DestroyImmediate(&area->gameObject());
    EXPECT_EQ(Render().PooledInUse(), 0u);
    EXPECT_EQ(mesh->VertexCount(), 0u);
    EXPECT_EQ(temp->VertexCount(), 0u);
    EXPECT_EQ(snap->VertexCount(), 0u);
    // The shared material still holds the handle, which reads empty: it samples nothing.
    EXPECT_EQ(assets.colorMaterial->GetTextureHandle(kMainTexId), given);
    EXPECT_FALSE(given);
    EXPECT_EQ(assets.colorMaterial->GetSampledTexture(kMainTexId), nullptr);

    // The next area of that size reuses the pooled textures under new handles.
    ColorArea* next = MakeArea(Rectangle({0, 0}, 30, 20));
    // Compared as a set, because the pool may hand the two textures out in either order.
    const std::set<eng::RenderTexture*> reused{next->PaintTarget(), next->NextPaintTarget()};
    EXPECT_EQ(reused, (std::set<eng::RenderTexture*>{rt, back}));
    EXPECT_FALSE(given) << "the old handle does not reach the new area's paint";
    // The texture behind the handle may be the same one as before, but the handles must differ, or
    // the stale one in the material would come back to life with the new area's paint.
    EXPECT_FALSE(next->PaintTexture() == given);
}

TEST_F(ColorAreaSetup, MissingEditorReferencesAreReportedAndPaintingStillRuns) {
    // Adding the component to a plain object leaves out the renderers and materials that the
    // template would supply. The three reports match the three renderers: area, pattern and
    // temporary strokes.
    ColorArea* bare = eng::GameObject::Create("bare")->AddComponent<ColorArea>();
    eng::LogCapture log;
    bare->Initialize(Rectangle({0, 0}, 10, 10), false);
    EXPECT_EQ(log.Count("mesh holder"), 3);
    bare->SetLayerOrder(3);
    bare->SetAsColorDrawMask(true);
    bare->SetPatternEnabled(true);
    bare->SetPatternEnabled(false);
    bare->Draw({0, 0}, {5, 5});
    // No area points were set, so a single stroke is enough to complete the area.
    EXPECT_TRUE(bare->IsCompleted());
    for (int i = 0; i < 60; ++i) Frame();
    // The pending strokes must still be used up without a draw material, or they would pile up
    // with every stroke.
    EXPECT_TRUE(bare->TempDrawSegments().empty());
    EXPECT_EQ(Count(eng::RenderCommandKind::DrawNow, bare->PaintTarget()), 0); // no draw material to bake with
    bare->Fill();
    EXPECT_TRUE(bare->IsFilled());
}

// Uses no fixture, since the engine itself has to be torn down in the middle of the test while the
// assets and the template live on.
TEST(ColorAreaLifetime, EngineShutdownWithLiveAreas) {
    // Systems shut down before objects go: an area released then must not touch
    // the texture the pool has already dropped (checked under the sanitizer build).
    auto engine = std::make_unique<eng::Engine>();
    engine->GetSystem<eng::RenderSystem>().SetScreenSize(1080, 1920);
    const auto assets = ColorAreaTemplate::CreateAssets();
    const eng::Template t = ColorAreaTemplate::Create(assets);
    for (int i = 0; i < 3; ++i) {
        ColorArea* area = t.Instantiate()->GetComponent<ColorArea>();
        area->Initialize(Rectangle({0, 0}, 10.0f + i, 10), true);
        // Only the first area pulses, so the shutdown meets a running tween as well as areas
        // without one.
        area->SetPatternEnabled(i == 0);
        area->Draw({0, 0}, {5, 5});
    }
    // One frame lets the engine work with the areas and their strokes before it is shut down with
    // all three still alive.
    engine->Frame(1.0f / 60.0f);
    engine.reset();
    EXPECT_EQ(assets.colorMaterial->GetSampledTexture(kMainTexId), nullptr) << "a handle outliving its engine";
}

} // namespace
