/*
 * Checks the render system from the outside: draw order, materials, camera conversions, lent
 * render textures, drawing into a target and line meshes. Tests of whole frames read the commands
 * of a recording backend, while the others call the objects directly. Temporary textures come from
 * a pool in the render system and are reached through handles. A handle names one loan of a
 * storage and reads empty once that loan has ended, even if the storage is lent again.
 */
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTargetScope.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include <gtest/gtest.h>

using namespace eng;

namespace {

// Gives each test its own engine, recording backend and portrait screen of 720 by 1280, the size
// the camera test counts on. There is no camera yet, so tests that draw frames add one.
class RenderModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<NullRenderBackend>();
        backend = b.get();
        backend->recording = true;
        system().SetBackend(std::move(b));
        system().SetScreenSize(720, 1280);
    }
    RenderSystem& system() { return engine.GetSystem<RenderSystem>(); }
    SpriteRenderer* AddSprite(const char* name, int order) {
        auto* r = GameObject::Create(name)->AddComponent<SpriteRenderer>();
        // Each sprite gets a texture of its own, so no two of them share one.
        r->SetSprite(Sprite::FromTexture(std::make_shared<Texture2D>(4, 4)));
        r->sortingOrder = order;
        return r;
    }
    std::vector<int> DrawnOrders() const {
        std::vector<int> out;
        for (const auto& c : backend->commands)
            if (c.kind == RenderCommandKind::Draw) out.push_back(c.sortingOrder);
        return out;
    }
    Engine engine;
    NullRenderBackend* backend = nullptr;
};

TEST_F(RenderModelTest, DrawsBySortingOrderThenCreationAndSkipsInactive) {
    GameObject::Create("cam")->AddComponent<Camera>();
    AddSprite("a", 5);
    AddSprite("b", -1);
    SpriteRenderer* hidden = AddSprite("c", 0);
    AddSprite("d", 5);
    hidden->gameObject().SetActive(false);
    engine.Frame(1.0f / 60);
    // The order is -1 and then the two fives; c has order 0 and would come between them if it were
    // drawn.
    EXPECT_EQ(DrawnOrders(), (std::vector<int>{-1, 5, 5}));
}

// Ties are told apart by name here, and the sort counter shows which changes cost a sort: a new
// order or a new renderer does, hiding or removing one does not.
TEST_F(RenderModelTest, DrawOrderFollowsEveryChangeAndSortsOnlyOnOne) {
    GameObject::Create("cam")->AddComponent<Camera>();
    std::vector<SpriteRenderer*> all;
    auto add = [&](const char* name, int order) {
        all.push_back(AddSprite(name, order));
        return all.back();
    };
    auto drawn = [&] {
        backend->commands.clear();
        engine.Frame(1.0f / 60);
        std::string names;
        for (const auto& c : backend->commands)
            for (SpriteRenderer* r : all)
                if (c.kind == RenderCommandKind::Draw && c.mesh == r->DrawMesh()) names += r->gameObject().name;
        return names;
    };
    SpriteRenderer* a = add("a", 5);
    add("b", -1);
    SpriteRenderer* c = add("c", 5);
    add("d", 0);
    EXPECT_EQ(drawn(), "bdac");
    // Taken after the first frame, so that the sorting done for the four new renderers is not
    // counted below.
    const uint64_t sorts = system().RendererSorts();
    EXPECT_EQ(drawn(), "bdac");
    EXPECT_EQ(drawn(), "bdac");
    EXPECT_EQ(system().RendererSorts(), sorts) << "nothing changed: no sorting";

    a->sortingOrder = -5; // an order changed
    EXPECT_EQ(drawn(), "abdc");
    a->sortingOrder = 5; // back: ties go by creation again
    EXPECT_EQ(drawn(), "bdac");
    add("e", 1); // a renderer added
    EXPECT_EQ(drawn(), "bdeac");
    // One sort for each of the three changes: a moved to -5, a moved back, and e added.
    EXPECT_EQ(system().RendererSorts(), sorts + 3);
    c->gameObject().SetActive(false); // hidden and removed: the rest keep their order
    EXPECT_EQ(drawn(), "bdea");
    // Must come before the destruction below, because drawn() uses every pointer in the list.
    all.erase(std::find(all.begin(), all.end(), c));
    engine.DestroyImmediate(&c->gameObject());
    EXPECT_EQ(drawn(), "bdea");
    EXPECT_EQ(system().RendererSorts(), sorts + 3);
}

TEST_F(RenderModelTest, OwnMaterialCopyLeavesSharedUntouched) {
    SpriteRenderer* a = AddSprite("a", 0);
    SpriteRenderer* b = AddSprite("b", 0);
    const int color = Shader::PropertyToID("_Color");
    auto shared = std::make_shared<Material>("Sprite");
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    // Asking for the renderer's own material gives it a copy in place of the shared one, so the
    // colour reaches neither the shared material nor b.
    a->GetMaterial()->SetColor(color, Color{1, 0, 0, 1});
    EXPECT_FALSE(shared->HasProperty(color));
    EXPECT_EQ(b->GetSharedMaterial(), shared);
    EXPECT_NE(a->GetSharedMaterial(), shared);
    EXPECT_EQ(a->GetMaterial(), a->GetSharedMaterial().get()); // the copy is made once
}

TEST_F(RenderModelTest, CameraConversionsRoundTrip) {
    Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
    // Half the height of the view in world units. The top edge is thus at 20 + 64 = 84, and the
    // right edge at 10 + 64 * 720 / 1280 = 46.
    cam->orthographicSize = 64;
    cam->transform().localPosition = {10, 20, -10};
    Vec3 s = cam->WorldToScreenPoint({10, 20, 0});
    EXPECT_NEAR(s.x, 360.0f, 1e-3f);
    EXPECT_NEAR(s.y, 640.0f, 1e-3f);
    Vec3 top = cam->ScreenToWorldPoint({360, 1280, 0});
    EXPECT_NEAR(top.y, 20.0f + 64.0f, 1e-3f);
    Vec3 right = cam->ScreenToWorldPoint({720, 640, 0});
    EXPECT_NEAR(right.x, 10.0f + 64.0f * 720.0f / 1280.0f, 1e-3f);
}

TEST_F(RenderModelTest, TemporaryTexturesAreReusedBySize) {
    const RenderTextureHandle a = RenderTexture::GetTemporary(64, 128);
    const RenderTextureHandle b = RenderTexture::GetTemporary(64, 128);
    RenderTexture* storageA = a.Get();
    ASSERT_NE(storageA, nullptr);
    // Both are on loan at once, so they need separate storages although their sizes match.
    EXPECT_NE(storageA, b.Get());
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(64, 128).Get(), storageA);
    EXPECT_NE(RenderTexture::GetTemporary(128, 128).Get(), storageA);
    // Borrowing does not yet create a target in the backend. After Create on b there is one live
    // target, which also shows that the other loans made none.
    EXPECT_FALSE(b->IsCreated());
    EXPECT_TRUE(b->Create());
    EXPECT_EQ(backend->liveTargets, 1);
}

TEST_F(RenderModelTest, AGivenBackTextureReadsEmptyThroughEveryHandleOnIt) {
    RenderSystem& rs = system();
    const RenderTextureHandle lent = rs.GetTemporary(32, 32, RenderTextureFormat::Default);
    const RenderTextureHandle copy = lent;
    Material material("Sprite");
    material.SetTexture("_MainTex", lent);
    const int mainTex = Shader::PropertyToID("_MainTex");
    ASSERT_TRUE(lent);
    EXPECT_EQ(material.GetSampledTexture(mainTex), lent.Get());
    EXPECT_EQ(rs.PooledInUse(), 1u);

    rs.ReleaseTemporary(copy); // any copy gives it back
    EXPECT_FALSE(lent);
    EXPECT_FALSE(copy);
    EXPECT_EQ(lent.Get(), nullptr);
    EXPECT_EQ(material.GetSampledTexture(mainTex), nullptr) << "the material samples nothing";
    EXPECT_EQ(rs.PooledInUse(), 0u);
    rs.ReleaseTemporary(lent); // again: nothing to do
    rs.ReleaseTemporary(RenderTextureHandle{});
    EXPECT_EQ(rs.PooledInUse(), 0u);
    // The storage stays in the pool for the next loan, though none is in use.
    EXPECT_EQ(rs.PooledCount(), 1u);
}

TEST_F(RenderModelTest, AStorageLentAgainDoesNotAnswerToAnOldHandle) {
    RenderSystem& rs = system();
    const RenderTextureHandle first = rs.GetTemporary(32, 32, RenderTextureFormat::Default);
    RenderTexture* storage = first.Get();
    rs.ReleaseTemporary(first);
    const RenderTextureHandle second = rs.GetTemporary(32, 32, RenderTextureFormat::Default);
    ASSERT_EQ(second.Get(), storage) << "same slot, same storage";
    EXPECT_FALSE(first) << "the old loan stays given back";
    EXPECT_FALSE(first == second);

    // Giving back through the old handle must not take the new loan away.
    rs.ReleaseTemporary(first);
    // The slot and storage match, so the release has to notice that the handle belongs to an
    // earlier loan.
    EXPECT_EQ(second.Get(), storage);
    EXPECT_EQ(rs.PooledInUse(), 1u);

    // The pool emptied at shutdown starts its slots again; old handles stay empty.
    rs.Shutdown(engine);
    EXPECT_FALSE(second);
    const RenderTextureHandle third = rs.GetTemporary(32, 32, RenderTextureFormat::Default);
    ASSERT_TRUE(third);
    // Read again now that a new loan is live, since the restarted slots must not make an old
    // handle match it.
    EXPECT_FALSE(second);
    EXPECT_FALSE(first);
}

TEST_F(RenderModelTest, AHandleOutlivingItsEngineReadsEmpty) {
    RenderTextureHandle lent;
    {
        Engine inner;
        // The static call lends from the engine made last. Once inner is gone it goes to the
        // fixture's engine again, as the count at the end shows.
        lent = RenderTexture::GetTemporary(16, 16);
        ASSERT_TRUE(lent);
    }
    EXPECT_FALSE(lent);
    const RenderTextureHandle mine = RenderTexture::GetTemporary(16, 16);
    RenderTexture::ReleaseTemporary(lent); // names another system: nothing to do here
    EXPECT_TRUE(mine);
    EXPECT_EQ(system().PooledInUse(), 1u);
}

TEST_F(RenderModelTest, ImmediateDrawGoesToCurrentTarget) {
    RenderTexture* t = RenderTexture::GetTemporary(64, 64).Get();
    Mesh mesh;
    const Vec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t idx[3] = {0, 1, 2};
    mesh.SetVertices(v);
    mesh.SetTriangles(idx);
    Material m("PaintStroke");
    RenderTexture* previous = Graphics::GetRenderTarget();
    // The order matters: the target and then the pass are set first, because DrawMeshNow takes no
    // target or material of its own.
    Graphics::SetRenderTarget(t);
    Graphics::SetPass(m, 0);
    Graphics::DrawMeshNow(mesh);
    Graphics::SetRenderTarget(previous);
    EXPECT_TRUE(t->IsCreated());
    EXPECT_EQ(t->drawCount, 1u);
    EXPECT_EQ(Graphics::GetRenderTarget(), nullptr);
}

// The scope sets its target when built and puts back the one before it when destroyed, so nested
// scopes must end in reverse order, as blocks do.
TEST_F(RenderModelTest, RenderTargetScopesRestoreTheOuterTargetOnEveryWayOut) {
    RenderTexture* outer = RenderTexture::GetTemporary(16, 16).Get();
    RenderTexture* inner = RenderTexture::GetTemporary(32, 32).Get();
    {
        const RenderTargetScope a(outer);
        EXPECT_EQ(Graphics::GetRenderTarget(), outer);
        {
            const RenderTargetScope b(inner);
            EXPECT_EQ(Graphics::GetRenderTarget(), inner);
        }
        EXPECT_EQ(Graphics::GetRenderTarget(), outer);
        // Leaving early (an early return or a throw) goes through the same path.
        auto early = [&](bool stop) {
            const RenderTargetScope c(inner);
            if (stop) return;
            Graphics::ClearColor(Color::White());
        };
        early(true);
        EXPECT_EQ(Graphics::GetRenderTarget(), outer);
    }
    EXPECT_EQ(Graphics::GetRenderTarget(), nullptr);
}

TEST_F(RenderModelTest, LineRibbonStretchesUByLength) {
    auto* line = GameObject::Create("line")->AddComponent<LineRenderer>();
    const Vec3 p[3] = {{0, 0, 0}, {30, 0, 0}, {30, 10, 0}};
    line->SetPositions(p);
    line->SetWidth(2, 2);
    const Mesh* m = line->DrawMesh();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->VertexCount(), 6u);
    // The segments are 30 and 10 long, so the middle point has u = 30 / 40. Vertices come in
    // pairs, one pair per point, which makes 2 the first vertex of the middle point and 5 the last
    // of the end.
    EXPECT_FLOAT_EQ(m->UVs()[2].x, 0.75f);
    EXPECT_FLOAT_EQ(m->UVs()[5].x, 1.0f);
    EXPECT_NEAR(m->Vertices()[0].y, -1.0f, 1e-5f); // right side of the first segment
    // Two segments of two triangles each, with three indices per triangle.
    EXPECT_EQ(m->IndexCount(), 12u);
}

} // namespace
