/*
 * Pins down how a ColorArea takes strokes: cutting them into pieces, removing coverage points,
 * building the piece mesh, growing the pieces and baking them into a paint texture. The tests look
 * at the area's lists and meshes and at the commands kept by the recording backend. Draw changes
 * pieces, length and coverage at once, while growth, mesh building and baking happen in Frame, so
 * a test has to run frames before it checks those. Pieces are baked in the colour
 * assets.drawMaterial holds at that time.
 */
#include "AreaTestSupport.h"
#include "area/Segment.h"
#include "area/Triangulate.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include <cmath>
#include <map>

using eng::RenderCommandKind;
using eng::Vec2;
using eng::Vec3;

namespace {

const int kCenterSizeId = eng::Shader::PropertyToID("_CenterSize");
const int kColorId = eng::Shader::PropertyToID("_Color");

class ColorAreaPaint : public AreaFixture {
protected:
    ColorAreaPaint() {
        // Spans -50..50 on both axes. An area made this way has no coverage points; a test that
        // needs some calls SetAreaPoints.
        area = MakeArea(Rectangle({-50, -50}, 100, 100));
        backend->commands.clear(); // set-up's own clear is not what these tests look at
    }
    ColorArea* area = nullptr;
};

void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

struct PieceCase {
    const char* name;
    Vec2 p1, p2;
    size_t pieces;
};

// The expected counts follow floor(length / 2) + 1: 1.99 gives 1, 2 gives 2, 5 gives 3 pieces of
// 1.67 and 10.5 gives 6 of 1.75. The + 1 keeps a piece strictly below two units even when the
// length is a multiple of two.
TEST_F(ColorAreaPaint, StrokesAreCutIntoEqualPiecesShorterThanTwoUnits) {
    const PieceCase cases[] = {
        {"no length", {3, 3}, {3, 3}, 1},
        {"1.99", {0, 0}, {1.99f, 0}, 1},
        {"2", {0, 0}, {0, 2}, 2},
        {"4", {0, 0}, {-4, 0}, 3},
        {"3-4-5", {1, 1}, {4, 5}, 3},
        {"10.5 diagonal", {0, 0}, {10.5f / std::sqrt(2.0f), 10.5f / std::sqrt(2.0f)}, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        area->ResetState();
        // This stroke adds one piece but no length, so the pieces under test start at index 1
        // while GetDrawLength still equals their stroke's length.
        area->Draw({9, 9}, {9, 9}); // earlier pieces stay
        area->Draw(k.p1, k.p2);
        ASSERT_EQ(area->TempDrawSegments().size(), k.pieces + 1);
        const float length = Vec2::Distance(k.p1, k.p2);
        EXPECT_FLOAT_EQ(area->GetDrawLength(), length);
        // A stroke without length has no direction; dividing by its length would give NaN.
        const Vec2 dir = length > 0 ? (k.p2 - k.p1) / length : Vec2{};
        const float step = length / static_cast<float>(k.pieces);
        for (size_t i = 0; i < k.pieces; ++i) {
            const DrawSegment& s = area->TempDrawSegments()[i + 1];
            ExpectNear(s.p1, k.p1 + dir * (step * static_cast<float>(i)));
            ExpectNear(s.p2, k.p1 + dir * (step * static_cast<float>(i + 1)));
            ExpectNear(s.direction, dir);
            // The normal is the direction turned a quarter to the left: (1, 0) gives (0, 1).
            ExpectNear(s.normal, {-dir.y, dir.x});
            EXPECT_EQ(s.t, 0.0f);
            EXPECT_LT(Vec2::Distance(s.p1, s.p2), 2.0f);
        }
        ExpectNear(area->TempDrawSegments().back().p2, k.p2);
    }
}

// The lengths are 5, 0 and 10, so the strokes add up to 15.
TEST_F(ColorAreaPaint, DrawLengthAddsUpUntilReset) {
    area->Draw({0, 0}, {3, 4});
    area->Draw({3, 4}, {3, 4});
    area->Draw({3, 4}, {3, 14});
    EXPECT_FLOAT_EQ(area->GetDrawLength(), 15.0f);
    area->ResetState();
    EXPECT_EQ(area->GetDrawLength(), 0.0f);
    EXPECT_TRUE(area->TempDrawSegments().empty());
}

struct CoverageCase {
    const char* name;
    Vec2 point;
    bool removed;
};

// A point goes when the nearest point of the segment is less than 7 away. (-6, 3) is sqrt(45) =
// 6.71 from the start and goes; (-7, 3) is sqrt(58) = 7.62 from it and stays, though it is only 3
// from the line through the stroke. The same holds past the end: (16, 4) is 7.21 away.
TEST_F(ColorAreaPaint, CoverageRadiusIsStrictAndMeasuredToTheSegment) {
    // Stroke from (0, 0) to (10, 0).
    const CoverageCase cases[] = {
        {"6.99 above the middle", {5, 6.99f}, true},
        {"exactly 7 above the middle stays", {5, 7}, false},
        {"exactly 7 below the middle stays", {5, -7}, false},
        {"on the stroke", {2, 0}, true},
        {"before the start, near the start", {-6, 3}, true}, // 6.71 from the start
        {"before the start, within 7 of the line only", {-7, 3}, false},
        {"past the end, near the end", {15, 4}, true}, // 6.40 from the end
        {"past the end, within 7 of the line only", {16, 4}, false},
        {"exactly 7 past the end stays", {17, 0}, false},
        {"exactly 7 before the start stays", {-7, 0}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        area->ResetState();
        // The second point is out of reach, so no case completes the area. Setting the points anew
        // is needed because ResetState does not bring back those an earlier case removed.
        area->SetAreaPoints(std::vector<Vec2>{k.point, {200, 200}});
        area->Draw({0, 0}, {10, 0});
        EXPECT_EQ(area->RuntimeAreaPoints().size(), k.removed ? 1u : 2u);
        EXPECT_FALSE(area->IsCompleted());
        // The cached list keeps the points as they were set; removal touches the runtime list.
        EXPECT_EQ(area->CachedAreaPoints().size(), 2u);
    }
}

// (5, 3) projects inside the segment, 3 away. (-3, 4) and (13, -4) project outside it, so an end
// is the nearest point, at 5 by the 3-4-5 triangle. A segment without length has a squared
// magnitude of 0 to divide by, so it needs the plain distance to its point.
TEST(Segment, DistanceToTheClosestPointOfTheSegment) {
    const Segment s({0, 0}, {10, 0});
    EXPECT_EQ(s.delta, (Vec2{10, 0}));
    EXPECT_EQ(s.deltaMagnitudeSquare, 100.0f);
    EXPECT_FLOAT_EQ(s.GetDistance({5, 3}), 3.0f);
    EXPECT_FLOAT_EQ(s.GetDistance({-3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(s.GetDistance({13, -4}), 5.0f);
    const Segment point({2, 2}, {2, 2});
    EXPECT_FLOAT_EQ(point.GetDistance({5, 6}), 5.0f);
    EXPECT_FLOAT_EQ(point.GetDistance({2, 2}), 0.0f);
}

TEST_F(ColorAreaPaint, RemovalRevisitsTheSlotItFilled) {
    // Neighbouring hits: a swap-remove that moved on would skip the point swapped in.
    const Vec2 near1{1, 1}, near2{2, -1}, far{100, 100}, near3{3, 2}, near4{8, 0};
    // Walked from the front, a swap-remove takes near1 and puts near4 in slot 0, then near3, then
    // far, which stays; near2 then goes from slot 1. Moving on after each hit would leave near4
    // and near3 behind.
    area->SetAreaPoints(std::vector<Vec2>{near1, near2, far, near3, near4});
    area->Draw({0, 0}, {10, 0});
    EXPECT_EQ(area->RuntimeAreaPoints(), (std::vector<Vec2>{far}));
    EXPECT_FALSE(area->IsCompleted());
    // far is 1.41 from this stroke's end, so the last point goes and the area completes.
    area->Draw({95, 95}, {99, 99});
    EXPECT_TRUE(area->RuntimeAreaPoints().empty());
    EXPECT_TRUE(area->IsCompleted());
}

TEST_F(ColorAreaPaint, ZeroLengthStrokeCollapsesToAPointYetCovers) {
    // (4, 4) is 5.66 from the stroke's point, within the radius of 7; (10, 10) is 14.14 away and
    // stays.
    area->SetAreaPoints(std::vector<Vec2>{{4, 4}, {10, 10}});
    area->Draw({0, 0}, {0, 0});
    ASSERT_EQ(area->TempDrawSegments().size(), 1u);
    EXPECT_EQ(area->TempDrawSegments()[0].direction, Vec2{});
    EXPECT_EQ(area->TempDrawSegments()[0].normal, Vec2{});
    EXPECT_EQ(area->GetDrawLength(), 0.0f);
    EXPECT_EQ(area->RuntimeAreaPoints(), (std::vector<Vec2>{{10, 10}}));
    Frame(0.0f);
    // Direction and normal are zero, so the offsets along them vanish and the vertices all fall on
    // the stroke's point.
    for (const Vec3& v : area->TempDrawMesh()->Vertices()) EXPECT_EQ(v, (Vec3{0, 0, 0}));
}

// An empty list of points does not make an area complete by itself; completion is judged when a
// stroke arrives.
TEST_F(ColorAreaPaint, NoCoveragePointsCompletesOnTheFirstDraw) {
    ASSERT_TRUE(area->RuntimeAreaPoints().empty());
    EXPECT_FALSE(area->IsCompleted());
    area->Draw({40, 40}, {40, 40});
    EXPECT_TRUE(area->IsCompleted());
}

TEST_F(ColorAreaPaint, PieceMeshLayout) {
    area->Draw({0, 0}, {1, 0}); // one piece, direction (1, 0), normal (0, 1)
    area->Draw({5, 5}, {5, 6}); // one piece, direction (0, 1), normal (-1, 0)
    Frame(0.0f);                // no growth: half-width 4.5
    const eng::Mesh& m = *area->TempDrawMesh();
    ASSERT_EQ(m.VertexCount(), 16u);
    ASSERT_EQ(m.UVs().size(), 16u);
    ASSERT_EQ(m.IndexCount(), 36u);

    struct V {
        Vec3 position;
        Vec2 uv;
    };
    const float w = 4.5f;
    const V first[8] = {
        {{-w, -w, 0}, {0, 0}},     {{-w, w, 0}, {0, 1}},     {{0, -w, 0}, {0.499f, 0}}, {{0, w, 0}, {0.499f, 1}},
        {{1, -w, 0}, {0.501f, 0}}, {{1, w, 0}, {0.501f, 1}}, {{1 + w, -w, 0}, {1, 0}},  {{1 + w, w, 0}, {1, 1}},
    };
    // The normal is (-1, 0) here, so the side against it lies at the larger x and 5 + w comes
    // first in each pair.
    const V second[8] = {
        {{5 + w, 5 - w, 0}, {0, 0}},  {{5 - w, 5 - w, 0}, {0, 1}},  {{5 + w, 5, 0}, {0.499f, 0}},
        {{5 - w, 5, 0}, {0.499f, 1}}, {{5 + w, 6, 0}, {0.501f, 0}}, {{5 - w, 6, 0}, {0.501f, 1}},
        {{5 + w, 6 + w, 0}, {1, 0}},  {{5 - w, 6 + w, 0}, {1, 1}},
    };
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.Vertices()[i], first[i].position);
        EXPECT_EQ(m.UVs()[i], first[i].uv);
        EXPECT_EQ(m.Vertices()[8 + i], second[i].position);
        EXPECT_EQ(m.UVs()[8 + i], second[i].uv);
    }
    // Three quads of two triangles, sharing the pairs between them: 18 indices a piece. The second
    // piece uses the same pattern moved on by its 8 vertices.
    const std::vector<uint32_t> strip{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
    for (size_t j = 0; j < 18; ++j) {
        EXPECT_EQ(m.Indices()[j], strip[j]);
        EXPECT_EQ(m.Indices()[18 + j], strip[j] + 8);
    }
    // The lower corner comes from the first piece and the upper one from the second, so the bounds
    // have to cover both.
    EXPECT_EQ(m.BoundsMin(), (Vec3{-w, -w, 0}));
    EXPECT_EQ(m.BoundsMax(), (Vec3{5 + w, 6 + w, 0}));
}

// The piece mesh is rebuilt every frame from buffers kept between builds; a
// mesh of more, fewer or no pieces than the build before must still be the
// layout of its own pieces, with the bounds of its own vertices.
TEST_F(ColorAreaPaint, PieceMeshOfAnyCountAfterAnotherIsItsOwnLayout) {
    // The piece counts run 3, 1, 11, 0 and 5, so the buffers shrink, grow, empty and fill again.
    // The third build has 3 + 3 + 5 pieces, from lengths 5, 5 and 8.
    const std::vector<std::vector<std::pair<Vec2, Vec2>>> builds = {
        {{{0, 0}, {4, 0}}},                                           // 3 pieces
        {{{-20, 3}, {-20, 3}}},                                       // 1, far left
        {{{0, 0}, {3, 4}}, {{10, -30}, {14, -27}}, {{1, 1}, {1, 9}}}, // more than any build before
        {},                                                           // none
        {{{-5, -5}, {-1, -2}}, {{30, 30}, {30, 33}}},
    };
    static constexpr uint32_t kStrip[18] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
    const Vec2 kUV[8] = {{0, 0}, {0, 1}, {0.499f, 0}, {0.499f, 1}, {0.501f, 0}, {0.501f, 1}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < builds.size(); ++i) {
        SCOPED_TRACE(i);
        area->ResetState();
        for (const auto& [a, b] : builds[i]) area->Draw(a, b);
        Frame(0.0f); // no growth: nothing is baked, every piece stays in the mesh
        const eng::Mesh& m = *area->TempDrawMesh();
        const size_t n = area->TempDrawSegments().size();
        ASSERT_EQ(m.VertexCount(), 8 * n);
        ASSERT_EQ(m.UVs().size(), 8 * n);
        ASSERT_EQ(m.IndexCount(), 18 * n);
        for (size_t k = 0; k < n; ++k) {
            const DrawSegment& s = area->TempDrawSegments()[k];
            // Vertices 0 and 7 are opposite corners, so the two checks together fix the piece's
            // place, direction and width.
            EXPECT_EQ(m.Vertices()[8 * k].XY(), s.p1 - s.direction * 4.5f - s.normal * 4.5f) << "piece " << k;
            EXPECT_EQ(m.Vertices()[8 * k + 7].XY(), s.p2 + s.direction * 4.5f + s.normal * 4.5f) << "piece " << k;
            for (size_t j = 0; j < 8; ++j) EXPECT_EQ(m.UVs()[8 * k + j], kUV[j]) << "piece " << k;
            for (size_t j = 0; j < 18; ++j) EXPECT_EQ(m.Indices()[18 * k + j], 8 * k + kStrip[j]) << "piece " << k;
        }
        // A mesh given just these vertices supplies the bounds to compare with. Bounds still
        // covering an earlier build, such as the piece at x = -20, would differ.
        eng::Mesh fresh;
        fresh.SetVertices(m.Vertices());
        fresh.RecalculateBounds();
        EXPECT_EQ(m.BoundsMin(), fresh.BoundsMin());
        EXPECT_EQ(m.BoundsMax(), fresh.BoundsMax());
    }
}

TEST_F(ColorAreaPaint, EveryPieceTriangleIsClockwise) {
    // Eight directions 45 degrees apart, each 3 units long and so two pieces, which gives the 8 *
    // 2 * 18 indices below.
    for (int i = 0; i < 8; ++i) {
        const float a = 0.785398f * static_cast<float>(i);
        area->Draw({0, 0}, {3 * std::cos(a), 3 * std::sin(a)});
    }
    Frame(0.1f);
    const eng::Mesh& m = *area->TempDrawMesh();
    ASSERT_EQ(m.IndexCount(), 8u * 2u * 18u);
    for (size_t t = 0; t < m.IndexCount(); t += 3) {
        const Vec2 A = m.Vertices()[m.Indices()[t]].XY(), B = m.Vertices()[m.Indices()[t + 1]].XY(),
                   C = m.Vertices()[m.Indices()[t + 2]].XY();
        // With y pointing up, a negative cross product of two edges means clockwise.
        EXPECT_LT(Vec2::Cross(B - A, C - A), 0.0f) << "triangle " << t / 3;
    }
}

struct GrowthCase {
    const char* name;
    float dt;
    int framesToFull;
};

// t grows by 1.5 a second: a frame of 1/6 s adds 0.25 and fills the piece in 4 frames, one of 1/24
// s adds 0.0625 and takes 16. Meanwhile the half-width goes from 4.5 to 6.3. The full piece is
// shown for one frame before the next one bakes it.
TEST_F(ColorAreaPaint, PieceGrowsForTwoThirdsOfASecondAndIsBakedTheFrameAfter) {
    const GrowthCase cases[] = {
        {"6 fps", 1.0f / 6.0f, 4},
        {"12 fps", 1.0f / 12.0f, 8},
        {"24 fps", 1.0f / 24.0f, 16},
    };
    // A target that is neither the screen nor the paint, so that switching back to it after a bake
    // shows in the commands.
    const eng::RenderTextureHandle lent = eng::RenderTexture::GetTemporary(32, 32);
    eng::RenderTexture* other = lent.Get();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        area->ResetState();
        eng::Graphics::SetRenderTarget(other); // whatever was current comes back after a bake
        backend->commands.clear();
        area->Draw({0, 0}, {1, 0});
        ASSERT_EQ(area->TempDrawSegments().size(), 1u);
        double elapsed = 0;
        for (int f = 1; f < k.framesToFull; ++f) {
            Frame(k.dt);
            elapsed += k.dt;
            ASSERT_EQ(area->TempDrawSegments().size(), 1u) << "frame " << f;
            EXPECT_LT(area->TempDrawSegments()[0].t, 1.0f);
        }
        Frame(k.dt);
        elapsed += k.dt;
        EXPECT_NEAR(elapsed, 0.667, 0.001);
        ASSERT_EQ(area->TempDrawSegments().size(), 1u);
        EXPECT_EQ(area->TempDrawSegments()[0].t, 1.0f);
        // Full half-width 6.3 in that frame's mark, and nothing baked yet.
        EXPECT_NEAR(area->TempDrawMesh()->Vertices()[1].x, -6.3f, 1e-5f);
        EXPECT_NEAR(area->TempDrawMesh()->Vertices()[1].y, 6.3f, 1e-5f);
        EXPECT_EQ(Count(RenderCommandKind::DrawNow, area->PaintTarget()), 0);

        // The bake swaps the two paint textures, so PaintTarget() names a different one after this
        // frame than before it.
        Frame(k.dt);
        EXPECT_TRUE(area->TempDrawSegments().empty());
        EXPECT_TRUE(area->SnapDrawSegments().empty());
        EXPECT_EQ(area->TempDrawMesh()->VertexCount(), 0u);
        // Baked into the texture that was not shown, which then shows: the
        // reset cleared the other one, so it takes that clear first.
        const auto cmds = CommandsOn(area->PaintTarget());
        ASSERT_EQ(cmds.size(), 3u);
        EXPECT_EQ(cmds[0].kind, RenderCommandKind::SetTarget);
        EXPECT_EQ(cmds[1].kind, RenderCommandKind::Clear);
        EXPECT_EQ(cmds[1].color, eng::Color::White());
        const eng::RenderCommand& bake = cmds[2];
        EXPECT_EQ(bake.kind, RenderCommandKind::DrawNow);
        EXPECT_EQ(bake.material, assets.drawMaterial.get());
        EXPECT_EQ(bake.shader, "PaintStroke");
        EXPECT_EQ(bake.pass, 0);
        EXPECT_EQ(bake.mesh, area->SnapDrawMesh().get());
        EXPECT_EQ(bake.vertexCount, 8u);
        EXPECT_EQ(bake.indexCount, 18u);
        EXPECT_EQ(Count(RenderCommandKind::SetTarget, other), 1); // switched back
        EXPECT_EQ(eng::Graphics::GetRenderTarget(), other);
        // Centre (0, 0) and size 100 x 100 of the area the fixture made.
        EXPECT_EQ(assets.drawMaterial->GetVector(kCenterSizeId), (eng::Vec4{0, 0, 100, 100}));

        // Baked once, then gone.
        for (int f = 0; f < 5; ++f) Frame(k.dt);
        EXPECT_EQ(Count(RenderCommandKind::DrawNow, area->PaintTarget()), 1);
    }
    // The lent texture is still the current target here, so it is unset before it is given back.
    eng::Graphics::SetRenderTarget(nullptr);
    eng::RenderTexture::ReleaseTemporary(lent);
}

TEST_F(ColorAreaPaint, AtSixtyFramesASecondThePieceIsBakedTheFrameAfterItIsFull) {
    // 1/60 does not add up to exactly 1 in floats, so count frames instead of assuming 40.
    area->Draw({0, 0}, {1, 0});
    int frames = 0;
    // Ends at the frame in which t reaches 1; the limit of 100 ends it too if the piece should
    // fail to grow.
    while (area->TempDrawSegments().size() == 1 && area->TempDrawSegments()[0].t < 1.0f && frames < 100) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(area->TempDrawSegments().size(), 1u);
    // Within one and a half frames of 0.667 s, which allows 39, 40 or 41 frames.
    EXPECT_NEAR(frames / 60.0, 0.667, 1.5 / 60.0);
    EXPECT_EQ(Count(RenderCommandKind::DrawNow, area->PaintTarget()), 0);
    Frame();
    EXPECT_TRUE(area->TempDrawSegments().empty());
    EXPECT_EQ(Count(RenderCommandKind::DrawNow, area->PaintTarget()), 1);
}

// After four frames the first stroke is at t 1 and the second at 0.5. The fifth frame bakes the
// first three pieces, the sixth brings the last piece to 1 and the seventh bakes it.
TEST_F(ColorAreaPaint, PiecesOfDifferentAgesAreBakedInTheirOwnFrames) {
    const float dt = 1.0f / 6.0f; // grows 0.25 a frame
    area->Draw({0, 0}, {4, 0});   // three pieces
    Frame(dt);
    Frame(dt);
    area->Draw({0, 10}, {1, 10}); // one piece, two frames younger
    Frame(dt);
    Frame(dt);
    EXPECT_EQ(area->TempDrawSegments().size(), 4u);
    EXPECT_EQ(area->TempDrawMesh()->VertexCount(), 32u);
    Frame(dt); // the first three go
    EXPECT_EQ(area->TempDrawSegments().size(), 1u);
    EXPECT_EQ(area->TempDrawMesh()->VertexCount(), 8u);
    Frame(dt);
    Frame(dt); // the last one goes
    EXPECT_TRUE(area->TempDrawSegments().empty());
    std::vector<size_t> baked;
    for (const auto& c : backend->commands)
        if (c.kind == RenderCommandKind::DrawNow && c.target == area->PaintTarget()) baked.push_back(c.vertexCount);
    // The second bake goes into the other texture, which also has to take the three pieces it
    // missed: 24 vertices, then 8.
    EXPECT_EQ(baked, (std::vector<size_t>{24, 8}));
}

TEST_F(ColorAreaPaint, LateStepWithoutPiecesLeavesTheTextureAlone) {
    area->Draw({0, 0}, {1, 0});
    Frame(0.0f);
    ASSERT_EQ(area->TempDrawMesh()->VertexCount(), 8u);
    // One second is longer than the 0.667 s of growth, so a single step is enough.
    Frame(1.0f); // full width
    Frame(1.0f); // baked and gone
    ASSERT_TRUE(area->TempDrawSegments().empty());
    backend->commands.clear();
    Frame();
    Frame();
    EXPECT_EQ(area->TempDrawMesh()->VertexCount(), 0u);
    EXPECT_EQ(area->TempDrawMesh()->IndexCount(), 0u);
    EXPECT_TRUE(CommandsOn(area->PaintTarget()).empty());
}

// Strokes arrive from a per-frame step, as the controller's drawing does.
class Stroker : public eng::Component {
public:
    ColorArea* area = nullptr;
    // Three units make two pieces a frame, a count the tests using this component rely on.
    void Update() override { area->Draw({0, 0}, {3, 0}); }
};

TEST_F(ColorAreaPaint, MarksShowAboveTheAreaInTheFrameTheyAreDrawn) {
    eng::GameObject::Create("camera")->AddComponent<eng::Camera>()->orthographicSize = 60;
    area->SetLayerOrder(10);
    area->SetPatternEnabled(false);
    Frame();
    backend->commands.clear();
    // The stroke is drawn in Update, and its marks must be in the same frame's scene pass, so the
    // mesh has to be built between the two.
    eng::GameObject::Create("finger")->AddComponent<Stroker>()->area = area;
    Frame();
    // This frame's scene pass: the area at 10, its growing marks at 12 with the
    // inside-the-mask material; the hidden pattern not at all.
    std::vector<int> orders;
    const eng::RenderCommand* marks = nullptr;
    for (const auto& c : backend->commands)
        if (c.kind == RenderCommandKind::Draw) {
            orders.push_back(c.sortingOrder);
            if (c.mesh == area->TempDrawMesh().get()) marks = &c;
        }
    EXPECT_EQ(orders, (std::vector<int>{10, 12}));
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->material, assets.tempDrawMaterial.get());
    EXPECT_EQ(marks->vertexCount, 2u * 8u);
    EXPECT_EQ(assets.tempDrawMaterial->stencil, eng::StencilMode::InsideMask);
}

// A lost graphics context takes the paint texture's contents: the strokes
// baked so far are baked again in the colours they had, once, and a finished
// area is filled again.
TEST_F(ColorAreaPaint, ALostContextBakesThePaintAgain) {
    const eng::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    auto bakeAll = [&] {
        // One second in all, which covers the 0.667 s of growth and the bake in the frame after.
        for (int f = 0; f < 60; ++f) Frame();
    };
    assets.drawMaterial->SetColor(kColorId, red);
    area->Draw({0, 0}, {1, 0}); // one piece
    bakeAll();
    assets.drawMaterial->SetColor(kColorId, blue);
    area->Draw({0, 10}, {3, 10}); // two pieces
    bakeAll();
    area->Draw({0, 20}, {1, 20}); // one more blue piece, baked with the others of its colour
    bakeAll();
    backend->commands.clear();

    eng::RenderTexture::NotifyContentsLost();
    EXPECT_TRUE(area->PaintTarget()->ContentsLost());
    Frame();
    std::vector<std::pair<eng::RenderCommandKind, size_t>> seen;
    std::vector<eng::Color> colours;
    for (const auto& c : CommandsOn(area->PaintTarget()))
        if (c.kind != RenderCommandKind::SetTarget) {
            seen.emplace_back(c.kind, c.vertexCount);
            colours.push_back(c.color);
        }
    // 8 vertices are the red piece. The 24 are the three pieces of both blue strokes in one draw,
    // though they were baked at different times.
    EXPECT_EQ(seen,
              (std::vector<std::pair<eng::RenderCommandKind, size_t>>{
                  {RenderCommandKind::Clear, 0}, {RenderCommandKind::DrawNow, 8}, {RenderCommandKind::DrawNow, 24}}));
    EXPECT_EQ(colours, (std::vector<eng::Color>{eng::Color::White(), red, blue}));
    EXPECT_FALSE(area->PaintTarget()->ContentsLost());
    // Baking the red piece again needs its old colour, but the material has to end up with the one
    // set last.
    EXPECT_EQ(assets.drawMaterial->GetColor(kColorId), blue) << "the picked colour stays";
    backend->commands.clear();
    Frame();
    EXPECT_TRUE(CommandsOn(area->PaintTarget()).empty()) << "restored once";

    area->Fill();
    backend->commands.clear();
    eng::RenderTexture::NotifyContentsLost();
    Frame();
    seen.clear();
    colours.clear();
    for (const auto& c : CommandsOn(area->PaintTarget()))
        if (c.kind != RenderCommandKind::SetTarget) {
            seen.emplace_back(c.kind, c.vertexCount);
            colours.push_back(c.color);
        }
    // The fill has replaced the strokes, so restoring takes one clear in the fill's colour and no
    // piece is drawn again.
    EXPECT_EQ(seen, (std::vector<std::pair<eng::RenderCommandKind, size_t>>{{RenderCommandKind::Clear, 0}}));
    EXPECT_EQ(colours, (std::vector<eng::Color>{blue}));

    // A reset forgets the strokes: nothing to bake again.
    area->ResetState();
    backend->commands.clear();
    eng::RenderTexture::NotifyContentsLost();
    Frame();
    EXPECT_EQ(Count(RenderCommandKind::DrawNow, area->PaintTarget()), 0);
    EXPECT_EQ(Count(RenderCommandKind::Clear, area->PaintTarget()), 1);
}

// The frame before may still be reading the paint it sampled, so no frame
// draws into the texture the frame before sampled; and the texture a frame
// samples always holds what one texture painted all along would: the last
// clear's colour, then every piece baked so far in the colour it was baked in
// (followed here through painting, colour changes, a lost context, a fill
// and a reset).
TEST_F(ColorAreaPaint, NoFrameDrawsIntoThePaintTheFrameBeforeSampled) {
    eng::GameObject::Create("camera")->AddComponent<eng::Camera>()->orthographicSize = 60;
    area->SetPatternEnabled(false);
    Stroker* finger = eng::GameObject::Create("finger")->AddComponent<Stroker>();
    finger->area = area;
    const int mainTex = eng::Shader::PropertyToID("_MainTex");
    const eng::Color white = eng::Color::White(), red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};

    // What each paint texture holds, replayed from the commands: the clear's
    // colour, then one colour per piece baked (8 vertices a piece).
    struct Held {
        // False until a clear of the texture has been seen, and again after a lost context, when
        // its old contents no longer count.
        bool known = false;
        eng::Color cleared;
        std::vector<eng::Color> pieces;
    };
    std::map<const eng::RenderTexture*, Held> held;
    eng::Color expectedClear = white;
    std::vector<eng::Color> expectedPieces; // every piece baked so far, in order
    // Pieces drawn since the last fill or reset. Less those still in TempDrawSegments, it gives
    // the number baked.
    size_t drawnPieces = 0;
    const eng::RenderTexture* sampledBefore = nullptr;
    assets.drawMaterial->SetColor(kColorId, red);
    area->ResetState();
    // The reset above records its clear before the loop starts; without this the texture would not
    // count as known.
    for (const auto& c : backend->commands)
        if (c.kind == RenderCommandKind::Clear && c.target) held[c.target] = {true, c.color, {}};
    backend->commands.clear();

    for (int frame = 1; frame <= 250; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame == 60) assets.drawMaterial->SetColor(kColorId, blue);
        if (frame == 90) assets.drawMaterial->SetColor(kColorId, green);
        if (frame == 110) {
            eng::RenderTexture::NotifyContentsLost();
            // Each texture must be cleared again before it may be shown, so what was followed so
            // far is forgotten.
            for (auto& [texture, h] : held) h = {};
        }
        if (frame == 150) {
            area->Fill();
            // Fill clears to the draw material's colour, green since frame 90.
            expectedClear = green;
            expectedPieces.clear();
            drawnPieces = 0;
        }
        if (frame == 160) {
            area->ResetState();
            expectedClear = white;
            expectedPieces.clear();
            drawnPieces = 0;
        }
        const size_t bakedBefore = drawnPieces - area->TempDrawSegments().size();
        // Counted before Frame because the stroke is drawn during it. A filled area ignores
        // strokes, so nothing is added between the fill and the reset.
        drawnPieces += area->IsFilled() ? 0 : 2; // the finger's stroke this frame
        Frame();
        const size_t baked = drawnPieces - area->TempDrawSegments().size();
        // A piece takes the colour the material has in the frame that bakes it, not the one it was
        // drawn under: those still growing at frame 60 come out blue.
        expectedPieces.insert(expectedPieces.end(), baked - bakedBefore, assets.drawMaterial->GetColor(kColorId));

        bool areaDrawn = false;
        for (const auto& c : backend->commands) {
            if (c.kind == RenderCommandKind::Draw && c.mesh == area->AreaMesh().get()) areaDrawn = true;
            if (c.kind != RenderCommandKind::Clear && c.kind != RenderCommandKind::DrawNow) continue;
            if (!c.target || (c.target != area->PaintTarget() && c.target != area->NextPaintTarget())) continue;
            // sampledBefore is still null in the first frame, which therefore passes whichever
            // texture it draws into.
            EXPECT_NE(c.target, sampledBefore) << "drew into the paint the frame before sampled";
            Held& h = held[c.target];
            if (c.kind == RenderCommandKind::Clear) h = {true, c.color, {}};
            else h.pieces.insert(h.pieces.end(), c.vertexCount / 8, c.color);
        }
        backend->commands.clear();
        ASSERT_TRUE(areaDrawn);
        const eng::RenderTexture* sampled =
            static_cast<const eng::RenderTexture*>(area->meshRenderer->PropertyBlock().GetSampledTexture(mainTex));
        // The texture bound for the area's renderer must be the one PaintTarget() reports, since
        // the contents are checked under that name.
        ASSERT_EQ(sampled, area->PaintTarget());
        const Held& h = held[sampled];
        ASSERT_TRUE(h.known) << "shown before it was painted again";
        ASSERT_EQ(h.cleared, expectedClear);
        ASSERT_EQ(h.pieces, expectedPieces);
        sampledBefore = sampled;
    }
    // Frames 160 to 250 draw two pieces each. Those of about the last 40 frames are still growing,
    // which leaves around 100 baked.
    EXPECT_GT(expectedPieces.size(), 60u) << "painted after the reset";
}

TEST_F(ColorAreaPaint, FillPaintsTheDrawColourAndStopsPainting) {
    const eng::Color picked{0.2f, 0.4f, 0.8f, 1.0f};
    assets.drawMaterial->SetColor(kColorId, picked);
    area->SetAreaPoints(std::vector<Vec2>{{0, 0}, {40, 40}});
    area->Draw({-3, 0}, {3, 0});
    Frame(0.1f);
    // Leaves pieces of two ages growing when Fill comes; none of them may stay in a mesh or be
    // baked later.
    area->Draw({3, 0}, {6, 0});
    backend->commands.clear();

    area->Fill();
    const auto cmds = CommandsOn(area->PaintTarget());
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].kind, RenderCommandKind::SetTarget);
    EXPECT_EQ(cmds[1].kind, RenderCommandKind::Clear);
    EXPECT_EQ(cmds[1].color, picked);
    // No target was set before the fill, and none is afterwards.
    EXPECT_EQ(eng::Graphics::GetRenderTarget(), nullptr);
    EXPECT_TRUE(area->IsFilled());
    EXPECT_TRUE(area->TempDrawSegments().empty());
    EXPECT_TRUE(area->SnapDrawSegments().empty());
    EXPECT_EQ(area->TempDrawMesh()->VertexCount(), 0u);
    EXPECT_EQ(area->SnapDrawMesh()->VertexCount(), 0u);
    // Coverage is not Fill's business.
    EXPECT_FALSE(area->IsCompleted());
    EXPECT_EQ(area->RuntimeAreaPoints(), (std::vector<Vec2>{{40, 40}}));

    const float length = area->GetDrawLength();
    // Runs through (40, 40) and would complete the area if a filled one still took strokes.
    area->Draw({35, 40}, {45, 40});
    EXPECT_EQ(area->GetDrawLength(), length);
    EXPECT_TRUE(area->TempDrawSegments().empty());
    EXPECT_EQ(area->RuntimeAreaPoints().size(), 1u);
    backend->commands.clear();
    for (int f = 0; f < 60; ++f) Frame();
    EXPECT_TRUE(CommandsOn(area->PaintTarget()).empty());
    EXPECT_EQ(area->TempDrawMesh()->VertexCount(), 0u);

    // A reset makes it paintable again on a white texture.
    area->ResetState();
    const auto reset = CommandsOn(area->PaintTarget());
    ASSERT_EQ(reset.size(), 2u);
    EXPECT_EQ(reset[1].kind, RenderCommandKind::Clear);
    EXPECT_EQ(reset[1].color, eng::Color::White());
    EXPECT_FALSE(area->IsFilled());
    // The stroke ignored above now counts: 10 units give 6 pieces, and (40, 40) is reached.
    area->Draw({35, 40}, {45, 40});
    EXPECT_EQ(area->TempDrawSegments().size(), 6u);
    EXPECT_TRUE(area->IsCompleted());
}

TEST_F(ColorAreaPaint, ResetKeepsReachedPointsRemoved) {
    area->SetAreaPoints(std::vector<Vec2>{{0, 0}, {30, 30}});
    area->Draw({-1, 0}, {1, 0});
    ASSERT_EQ(area->RuntimeAreaPoints(), (std::vector<Vec2>{{30, 30}}));
    area->ResetState();
    EXPECT_EQ(area->RuntimeAreaPoints(), (std::vector<Vec2>{{30, 30}}));
    EXPECT_EQ(area->CachedAreaPoints().size(), 2u);

    area->Draw({30, 29}, {30, 31});
    ASSERT_TRUE(area->IsCompleted());
    area->ResetState();
    EXPECT_FALSE(area->IsCompleted());
    // Everything was reached before the reset: the next stroke, anywhere, completes.
    area->Draw({-45, -45}, {-45, -45});
    EXPECT_TRUE(area->IsCompleted());

    // Reached points come back by setting them again, not through a reset.
    area->SetAreaPoints(area->CachedAreaPoints());
    EXPECT_EQ(area->RuntimeAreaPoints().size(), 2u);
}

} // namespace

// Strokes no finger makes: far too long, from or to nowhere. None may grow the
// mesh without bound, turn an infinity into an integer or poison drawLength.
TEST_F(ColorAreaPaint, HostileStrokesAreBoundedOrIgnored) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // At under two units a piece this stroke would need 1000001 of them. The limit of 512 wins, so
    // the pieces are about 3906 units long.
    area->Draw({0, 0}, {2e6f, 0});
    EXPECT_EQ(area->TempDrawSegments().size(), 512u);
    // Floats near 2e6 are 0.125 apart, hence the wide tolerance.
    ExpectNear(area->TempDrawSegments().back().p2, {2e6f, 0}, 1.0f);
    EXPECT_FLOAT_EQ(area->GetDrawLength(), 2e6f);
    area->ResetState();
    // Each of these has a length that is NaN or infinite. In the last one both ends are finite,
    // but the 6e38 between them is beyond a float's 3.4e38.
    const struct {
        const char* name;
        Vec2 p1, p2;
    } ignored[] = {
        {"NaN end", {0, 0}, {nan, 1}},
        {"NaN start", {nan, nan}, {0, 0}},
        {"infinite end", {0, 0}, {inf, 0}},
        {"length overflows", {-3e38f, 0}, {3e38f, 0}},
    };
    for (const auto& k : ignored) {
        SCOPED_TRACE(k.name);
        area->Draw(k.p1, k.p2);
        EXPECT_TRUE(area->TempDrawSegments().empty());
        EXPECT_EQ(area->GetDrawLength(), 0.0f);
    }
    // A NaN or infinity left in the length would carry over into this sum; exactly 5 shows that
    // none was.
    area->Draw({0, 0}, {3, 4}); // and the area still paints
    EXPECT_FLOAT_EQ(area->GetDrawLength(), 5.0f);
    EXPECT_EQ(area->TempDrawSegments().size(), 3u);
}
