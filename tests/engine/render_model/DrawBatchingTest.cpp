/*
 * Checks when neighbouring sprites share a draw, what the merged mesh holds and when it is built
 * again. The first test runs whole frames and reads the draws a recording backend kept; the others
 * drive DrawBatcher directly with meshes and offsets. There a frame opens with BeginFrame, and a
 * run is either passed whole to Merge or given part by part to Add, then closed by Finish or
 * discarded by Drop. Rebuilds, Moves and the mesh version show how much work a frame took.
 */
#include "engine/render/Camera.h"
#include "engine/render/DrawBatcher.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace eng;

namespace {

// Sets up an engine with one camera and a recording backend. Sprites from Add share one sprite and
// one material, so they can merge until a test changes something.
class DrawBatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<NullRenderBackend>();
        // The render system takes ownership of the backend below, so the raw pointer is kept first
        // to read the commands later.
        backend = b.get();
        backend->recording = true;
        system().SetBackend(std::move(b));
        GameObject::Create("cam")->AddComponent<Camera>();
    }
    RenderSystem& system() { return engine.GetSystem<RenderSystem>(); }
    SpriteRenderer* Add(const char* name, Vec3 at) {
        auto* r = GameObject::Create(name)->AddComponent<SpriteRenderer>();
        r->SetSprite(sprite);
        r->SetSharedMaterial(material);
        r->batchable = true;
        r->transform().localPosition = at;
        return r;
    }
    // Vertices of each draw of one frame, in order.
    std::vector<size_t> Draws() {
        // Commands pile up while recording, so those of earlier frames are removed before this one
        // is counted.
        backend->commands.clear();
        engine.Frame(1.0f / 60);
        std::vector<size_t> out;
        for (const auto& c : backend->commands)
            if (c.kind == RenderCommandKind::Draw) out.push_back(c.vertexCount);
        return out;
    }

    Engine engine;
    NullRenderBackend* backend = nullptr;
    std::shared_ptr<Sprite> sprite = Sprite::FromTexture(std::make_shared<Texture2D>(4, 4));
    std::shared_ptr<Material> material = std::make_shared<Material>("Sprite", "shared");
};

// Each case takes three sprites of 4 vertices, changes one thing and compares the vertices per
// draw. A change to the middle sprite breaks both joins and gives 4, 4, 4; a change to an outer
// one leaves the other two merged as 8.
TEST_F(DrawBatchingTest, NeighboursThatMayShareADrawDoAndNothingElseDoes) {
    struct Case {
        const char* name;
        std::function<void(SpriteRenderer& a, SpriteRenderer& b, SpriteRenderer& c, RenderSystem& rs)> change;
        std::vector<size_t> draws; // vertices per draw
    };
    auto otherSprite = Sprite::FromTexture(std::make_shared<Texture2D>(4, 4));
    auto otherMaterial = std::make_shared<Material>("Sprite", "other");
    const Case cases[] = {
        {"alike and only moved", [](auto&, auto&, auto&, auto&) {}, {12}},
        {"the middle one not batchable", [](auto&, auto& b, auto&, auto&) { b.batchable = false; }, {4, 4, 4}},
        {"the middle one on another material",
         [&](auto&, auto& b, auto&, auto&) { b.SetSharedMaterial(otherMaterial); },
         {4, 4, 4}},
        {"the last one on another texture", [&](auto&, auto&, auto& c, auto&) { c.SetSprite(otherSprite); }, {8, 4}},
        {"the first one with a property block",
         [](auto& a, auto&, auto&, auto&) {
             MaterialPropertyBlock block;
             block.SetFloat(1, 2.0f);
             a.SetPropertyBlock(block);
         },
         {4, 8}},
        {"the middle one turned",
         [](auto&, auto& b, auto&, auto&) { b.transform().localRotation = Quaternion::FromZ(30.0f); },
         {4, 4, 4}},
        {"the middle one scaled",
         [](auto&, auto& b, auto&, auto&) {
             b.transform().localScale = {2, 2, 1};
         },
         {4, 4, 4}},
        {"neighbours in draw order, not in creation",
         [](auto& a, auto& b, auto&, auto&) {
             // The draw order becomes b, c, a. In creation order b would stand between a and c and
             // keep them apart; here c and a are neighbours and merge into 8 vertices after b's 4.
             a.sortingOrder = 1; // drawn after c
             b.batchable = false;
         },
         {4, 8}},
        {"the first one off", [](auto& a, auto&, auto&, auto&) { a.gameObject().SetActive(false); }, {8}},
        {"batching switched off", [](auto&, auto&, auto&, auto& rs) { rs.SetBatching(false); }, {4, 4, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The three positions differ on all axes, since a plain move must not prevent merging.
        SpriteRenderer* a = Add("a", {0.25f, 1, 0});
        SpriteRenderer* b = Add("b", {-3, 0.1f, 0});
        SpriteRenderer* c = Add("c", {7, -2, 0.5f});
        k.change(*a, *b, *c, system());
        EXPECT_EQ(Draws(), k.draws);
        // The last case switches batching off, so it is put back on after each one. The sprites go
        // too, or they would be drawn again in the next case.
        system().SetBatching(true);
        for (SpriteRenderer* r : {a, b, c}) engine.DestroyImmediate(&r->gameObject());
    }
}

// Moving on the CPU must give the very floats the shader would: each
// coordinate its own value plus the offset, rounded once.
TEST_F(DrawBatchingTest, TheMergedMeshIsThePartsMovedWithTheirColoursAndCoordinates) {
    Mesh quad;
    const Vec3 v[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    const Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Color c[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}};
    const uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
    quad.SetVertices(v);
    quad.SetUVs(uv);
    quad.SetColors(c);
    quad.SetTriangles(tri);
    Mesh bare; // positions only, and a stray index past a whole triangle
    const Vec3 w[3] = {{0.1f, 0.2f, 0}, {1.3f, 0.7f, 0}, {0.3f, 1.9f, 0}};
    const uint32_t bareIdx[4] = {0, 1, 2, 1};
    bare.SetVertices(w);
    bare.SetTriangles(bareIdx);
    Mesh broken; // an index past its vertices: a backend would not draw it alone
    const uint32_t brokenIdx[3] = {0, 1, 7};
    broken.SetVertices(w);
    broken.SetTriangles(brokenIdx);

    // The sizes are far apart so that rounding shows. Near 98765 neighbouring floats are 1/128
    // apart, so adding 0.2 there cannot be exact.
    const Vec3 o1{1234.567f, -0.1f, 0.3f}, o2{1e-7f, 98765.43f, 0};
    DrawBatcher batcher;
    const DrawBatcher::Part parts[] = {{&quad, o1}, {&broken, o1}, {&bare, o2}};
    const Mesh& m = batcher.Merge(parts);

    // Four vertices from quad and three from bare; the broken part adds none.
    ASSERT_EQ(m.VertexCount(), 7u);
    for (size_t i = 0; i < 4; ++i) {
        const Vec3 want{v[i].x + o1.x, v[i].y + o1.y, v[i].z + o1.z};
        // Compares the bytes, so a result that is off by the last bit fails too.
        EXPECT_EQ(std::memcmp(&m.Vertices()[i], &want, sizeof(Vec3)), 0) << i;
        EXPECT_EQ(m.UVs()[i], uv[i]);
        EXPECT_EQ(m.Colors()[i], c[i]);
    }
    for (size_t i = 0; i < 3; ++i) {
        const Vec3 want{w[i].x + o2.x, w[i].y + o2.y, w[i].z + o2.z};
        EXPECT_EQ(std::memcmp(&m.Vertices()[4 + i], &want, sizeof(Vec3)), 0) << i;
        EXPECT_EQ(m.UVs()[4 + i], (Vec2{0, 0})) << "what a backend reads without coordinates";
        EXPECT_EQ(m.Colors()[4 + i], Color::White()) << "what a backend reads without colours";
    }
    // The indices of bare move up by the 4 vertices before them, from 0, 1, 2 to 4, 5, 6. Its
    // stray fourth index is left out, and so are those of the broken part.
    EXPECT_EQ(m.Indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
}

// Follows one batcher through a series of frames, so the steps depend on their order: each one is
// compared with what the frame before it left behind.
TEST_F(DrawBatchingTest, ARunIsBuiltAgainOnlyWhenItsPartsChangeAndMovedPartsAreRewritten) {
    auto square = [](float size) {
        auto m = std::make_unique<Mesh>();
        const Vec3 v[4] = {{0, 0, 0}, {0, size, 0}, {size, size, 0}, {size, 0, 0}};
        const uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
        m->SetVertices(v);
        m->SetTriangles(tri);
        return m;
    };
    auto a = square(1), b = square(2), c = square(3);
    DrawBatcher batcher;
    // Returns the address and the version of the merged mesh: the address shows whether the same
    // mesh is used again, the version whether its contents were written.
    auto frame = [&](std::vector<DrawBatcher::Part> parts) {
        batcher.BeginFrame();
        const Mesh& m = batcher.Merge(parts);
        return std::make_pair(&m, m.Version());
    };
    // What a fresh batcher builds for the same parts.
    auto fresh = [](std::vector<DrawBatcher::Part> parts) {
        DrawBatcher other;
        // The lambda returns by value, so the vertices are copied out before the local batcher
        // goes away.
        return other.Merge(parts).Vertices();
    };
    const auto [first, v1] = frame({{a.get(), {1, 0, 0}}, {b.get(), {5, 0, 0}}});
    EXPECT_EQ(batcher.Rebuilds(), 1u);

    const auto [same, v2] = frame({{a.get(), {1, 0, 0}}, {b.get(), {5, 0, 0}}});
    EXPECT_EQ(same, first);
    EXPECT_EQ(v2, v1) << "a run that stands still is not uploaded again";
    EXPECT_EQ(batcher.Rebuilds(), 1u);

    // One part moved: rewritten in place, the same as a new build.
    const auto [moved, v3] = frame({{a.get(), {1, 0, 0}}, {b.get(), {5.5f, -2, 0}}});
    EXPECT_NE(v3, v2);
    EXPECT_EQ(batcher.Rebuilds(), 1u);
    EXPECT_EQ(batcher.Moves(), 1u);
    EXPECT_EQ(moved->Vertices(), fresh({{a.get(), {1, 0, 0}}, {b.get(), {5.5f, -2, 0}}}));

    struct Change {
        const char* name;
        std::function<std::vector<DrawBatcher::Part>()> parts;
    };
    // Each entry differs from the frame before it in one respect, so the entries cannot be
    // reordered freely. The first keeps mesh pointers and offsets as they were and changes a's
    // vertices, so the contents of a are all that tells the frames apart.
    const Change changes[] = {
        {"a part's mesh changed",
         [&] {
             const Vec3 v[4] = {{0, 0, 0}, {0, 9, 0}, {9, 9, 0}, {9, 0, 0}};
             a->SetVertices(v);
             return std::vector<DrawBatcher::Part>{{a.get(), {1, 0, 0}}, {b.get(), {5.5f, -2, 0}}};
         }},
        {"another mesh in a part's place",
         [&] {
             return std::vector<DrawBatcher::Part>{{a.get(), {1, 0, 0}}, {c.get(), {5.5f, -2, 0}}};
         }},
        {"a part more",
         [&] {
             return std::vector<DrawBatcher::Part>{{a.get(), {1, 0, 0}}, {c.get(), {5.5f, -2, 0}}, {b.get(), {}}};
         }},
        {"a part fewer",
         [&] {
             return std::vector<DrawBatcher::Part>{{a.get(), {1, 0, 0}}, {c.get(), {5.5f, -2, 0}}};
         }},
    };
    uint64_t rebuilds = batcher.Rebuilds();
    for (const Change& k : changes) {
        SCOPED_TRACE(k.name);
        const std::vector<DrawBatcher::Part> parts = k.parts();
        const auto [mesh, version] = frame(parts);
        // Exactly one rebuild per change: the expected count goes up by one each time round.
        EXPECT_EQ(batcher.Rebuilds(), ++rebuilds);
        EXPECT_EQ(mesh->Vertices(), fresh(parts));
    }

    // Two runs a frame keep a mesh each; a lone part that was dropped leaves the next run's mesh alone.
    auto twoRuns = [&](Vec3 lone) {
        batcher.BeginFrame();
        batcher.Add(*a, lone);
        // Drops the run that holds the lone part, so the next Add starts a new one.
        batcher.Drop();
        batcher.Add(*a, {1, 0, 0});
        batcher.Add(*c, {5.5f, -2, 0});
        const Mesh& one = batcher.Finish();
        batcher.Add(*b, {});
        batcher.Add(*c, {});
        const Mesh& two = batcher.Finish();
        return std::make_pair(&one, &two);
    };
    const auto [one, two] = twoRuns({1, 0, 0});
    EXPECT_NE(one, two);
    // Taken after the first call, because that call has to build the second run's mesh for the
    // first time.
    const uint64_t before = batcher.Rebuilds(), movesBefore = batcher.Moves();
    twoRuns({40, 40, 0}); // the lone part moved, nothing merged did
    EXPECT_EQ(batcher.Rebuilds(), before);
    EXPECT_EQ(batcher.Moves(), movesBefore);
    EXPECT_EQ(one->Vertices(), fresh({{a.get(), {1, 0, 0}}, {c.get(), {5.5f, -2, 0}}}));
}

} // namespace
