// What the GLES3 backend must do with the render model, checked in pixels
// read back from llvmpipe.
#include "GlTestContext.h"
#include "engine/render/ShaderRecipes.h"
#include "RenderTestKit.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/GlShaderLibrary.h"
#include "engine/scene/GameObject.h"
#include <functional>

using eng::Color;
using eng::Vec2;

namespace {

// At 8 bits a channel 0.2 becomes 0.2 x 255 = 51, which is the number the raw byte checks further
// down compare with. The grey differs from black, white and the three primaries, so an undrawn
// pixel can't pass for a drawn one.
const Color kBackground{0.2f, 0.2f, 0.2f, 1.0f};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};

// Each texel gets the same colour, so a sample reads c whatever the uv or filter. The size doesn't
// change what a test sees on a mesh.
std::shared_ptr<eng::Texture2D> Solid(Color c, int size = 4) {
    auto t = std::make_shared<eng::Texture2D>(size, size);
    t->Fill(c);
    return t;
}

// Draws one item in screen space from inside the overlay stage.
class ItemOverlay : public eng::RenderOverlay {
public:
    // The item holds plain pointers to a mesh and a material, so whoever fills it must keep both
    // alive for as long as the overlay can be drawn.
    eng::DrawItem item;
    void DrawOverlay(eng::RenderBackend& b, int w, int h) override {
        // The projection maps one unit to one pixel with the origin in a corner, so a mesh placed
        // at (w / 2, h / 2) lands in the middle of the picture. The pass leaves the camera's
        // picture in place: the opacity test below reads the background through a fully
        // transparent item.
        b.BeginPass(eng::Matrix4::Ortho(0, static_cast<float>(w), 0, static_cast<float>(h), -1, 1), nullptr, false, {},
                    {0, 0, static_cast<float>(w), static_cast<float>(h)});
        b.Draw(item);
        b.EndPass();
    }
};

} // namespace

class GlBackendTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so this one
        // has to ask. Without the check it would go on to make a camera on a fixture that was
        // never set up.
        if (IsSkipped() || HasFatalFailure()) return;
        MakeCamera(10.0f, {}, kBackground);
    }
};

// --- shader programs ---------------------------------------------------------

class ShaderBuildTest : public GlTest, public ::testing::WithParamInterface<std::string> {};

// Resolve can hand back another shader's entry when a build fails, so a non-null entry proves
// little by itself. The name has to match, no pass may be null, and the log, captured from before
// the call, has to stay empty.
TEST_P(ShaderBuildTest, BuildsEveryPassAsItself) {
    eng::LogCapture log;
    const auto* entry = Backend().Shaders().Resolve(eng::Shader::Find(GetParam()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, GetParam()) << "fell back instead of building";
    for (const auto& pass : entry->passes) EXPECT_NE(pass, nullptr);
    // googletest evaluates the streamed message only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// googletest calls this while it registers the parameterized tests, before any fixture's SetUp, so
// it can't depend on fixture state. The game's shaders are registered before the names are read,
// because the list is fixed here and a later name would get no test.
std::vector<std::string> AllShaderNames() {
    GlTest::RegisterGameShaders();
    return eng::GlShaderLibrary::KnownNames();
}

// The lambda makes the shader name the test's suffix. googletest accepts only letters, digits and
// underscores there and wants each name once, so a shader name with a slash or a space would need
// converting first.
INSTANTIATE_TEST_SUITE_P(AllShaders, ShaderBuildTest, ::testing::ValuesIn(AllShaderNames()),
                         [](const auto& info) { return info.param; });

// Two materials name the unknown shader and two frames are drawn, which makes four draws with it.
// The one expected log line therefore shows that the report is made per name, not per material or
// per frame. Each quad still shows its own _Color.
TEST_F(GlBackendTest, UnknownShaderDrawsAsSpriteAndSaysSoOnce) {
    eng::LogCapture log;
    kit::AddMesh("a", kit::Quad({-4, 0}, {4, 4}), kit::MakeMaterial("NoSuchShader", kRed));
    kit::AddMesh("b", kit::Quad({4, 0}, {4, 4}), kit::MakeMaterial("NoSuchShader", kGreen));
    Frame();
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-4, 0}), kRed));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 0}), kGreen));
    EXPECT_EQ(log.Count("NoSuchShader"), 1);
}

// A shader the engine does not ship, registered as a game would: its source,
// and a default its material does not set, read until the material sets it.
TEST_F(GlBackendTest, RegisteredRecipeDrawsWithItsOwnDefaults) {
    eng::ShaderRecipe recipe;
    recipe.name = "TestTint";
    // One source string holds both stages, picked apart by VERTEX and FRAGMENT. The second string
    // is the pass's defines: TINT_SCALE is defined nowhere else in the recipe, so the fragment
    // stage compiles only if that string reaches it. sb_Standard and o_Color aren't declared here
    // either and have to come from the engine's side.
    recipe.passes.push_back({R"(
#ifdef VERTEX
void main() { sb_Standard(); }
#endif
#ifdef FRAGMENT
uniform vec4 _Tint;
void main() { o_Color = _Tint * TINT_SCALE; }
#endif
)",
                             "#define TINT_SCALE 1.0\n"});
    // Blue is used by nothing else in this scene, so blue on the left quad can only have come from
    // this default.
    recipe.defaults = {{"_Tint", {0, 0, 1, 1}}};
    ASSERT_TRUE(eng::ShaderRecipes::Register(recipe));
    eng::LogCapture log;
    // This material never sets _Tint, while the one below sets it to green. Both use the same
    // program in the same frame, so the default must also not leak from one draw into the other.
    kit::AddMesh("default", kit::Quad({-4, 0}, {4, 4}), std::make_shared<eng::Material>("TestTint"));
    auto set = std::make_shared<eng::Material>("TestTint");
    set->SetColor("_Tint", kGreen);
    kit::AddMesh("set", kit::Quad({4, 0}, {4, 4}), set);
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-4, 0}), kBlue)) << "the recipe's default";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 0}), kGreen)) << "the material's value";
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// --- material values ---------------------------------------------------------

TEST_F(GlBackendTest, PerRendererOverridesWinOverTheMaterial) {
    // All three renderers share this material. If an override were written into the material
    // instead of staying with its renderer, the plain quad would stop being red.
    auto shared = kit::MakeMaterial("Sprite", kRed);
    kit::AddMesh("plain", kit::Quad({-5, 0}, {3, 3}), shared);
    eng::MeshRenderer* colour = kit::AddMesh("colour", kit::Quad({0, 0}, {3, 3}), shared);
    eng::MeshRenderer* texture = kit::AddMesh("texture", kit::Quad({5, 0}, {3, 3}), shared);
    eng::MaterialPropertyBlock block;
    block.SetColor(eng::Shader::PropertyToID("_Color"), kGreen);
    colour->SetPropertyBlock(block);
    eng::MaterialPropertyBlock tex;
    // The tint has to be overridden along with the texture: the material's red times the blue
    // texture would be (1, 0, 0) x (0, 0, 1) = black. White lets the texture's own colour through.
    tex.SetColor(eng::Shader::PropertyToID("_Color"), Color::White());
    tex.SetTexture(eng::Shader::PropertyToID("_MainTex"), Solid(kBlue));
    texture->SetPropertyBlock(tex);

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-5, 0}), kRed));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), kGreen));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {5, 0}), kBlue));
}

// Sprite and mesh share one material whose _MainTex is red. The sprite must show its own green
// texture, and the mesh must still show red, so the sprite's texture may replace the material's
// for its own draw only.
TEST_F(GlBackendTest, SpriteTextureWinsOverTheMaterialsMainTex) {
    auto material = kit::MakeMaterial("Sprite");
    material->SetTexture("_MainTex", Solid(kRed));
    eng::GameObject* go = eng::GameObject::Create("sprite");
    auto* sr = go->AddComponent<eng::SpriteRenderer>();
    sr->SetSprite(eng::Sprite::FromTexture(Solid(kGreen, 16), 4.0f));
    sr->SetSharedMaterial(material);
    kit::AddMesh("mesh", kit::Quad({0, -6}, {3, 3}), material);

    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), kGreen));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, -6}), kRed));
}

TEST_F(GlBackendTest, UnsetValuesFallBackInsteadOfKeepingTheLastDrawsValue) {
    // Same program, drawn first with a red _Color, then by a material that sets none.
    kit::AddMesh("red", kit::Quad({-4, 0}, {3, 3}), kit::MakeMaterial("Sprite", kRed), 0);
    // The last argument orders the draws, so this quad follows the red one. A backend that sent
    // only the values a material sets would leave red in the program's uniform; the expected white
    // is what an unset _Color stands for.
    kit::AddMesh("unset", kit::Quad({4, 0}, {3, 3}), std::make_shared<eng::Material>("Sprite"), 1);
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-4, 0}), kRed));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 0}), Color::White()));
}

TEST_F(GlBackendTest, OpacityScalesTheOutputAlpha) {
    struct Case {
        float opacity;
        float expectedGrey;
    };
    // The item is white over the 0.2 background, so the result is opacity x 1 + (1 - opacity) x
    // 0.2. At 0.5 that is 0.5 + 0.1 = 0.6, at 0 the background is unchanged, and at 1 the item
    // hides it.
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, 0.6f}, {0.0f, 0.2f}};
    auto material = kit::MakeMaterial("UI");
    auto quad = kit::Quad({kWidth / 2.0f, kHeight / 2.0f}, {40, 40});
    ItemOverlay overlay;
    // The overlay borrows both objects; the shared pointers in this test keep them alive through
    // the loop.
    overlay.item.mesh = quad.get();
    overlay.item.material = material.get();
    Render().AddOverlay(&overlay);
    for (const Case& c : cases) {
        overlay.item.opacity = c.opacity;
        const eng::Screenshot shot = Frame();
        const uint8_t* p = shot.At(kWidth / 2, kHeight / 2);
        const Color got{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
        // The tolerance of 0.01 is about two and a half steps of 255, enough for rounding in the
        // blend. EXPECT rather than ASSERT matters in this loop: a failed ASSERT would return and
        // leave the overlay registered.
        EXPECT_TRUE(ColorNear(got, {c.expectedGrey, c.expectedGrey, c.expectedGrey, 1}, 0.01f))
            << "opacity " << c.opacity;
    }
    // The renderer was given the address of a local, so it has to be taken out before the overlay
    // goes out of scope.
    Render().RemoveOverlay(&overlay);
}

// --- blending and stencil ----------------------------------------------------------

TEST_F(GlBackendTest, AlphaBlendKeepsAnOpaqueTargetOpaque) {
    // Red at alpha 0.5 over opaque blue gives 127.5, so about 128, in red and in blue. Alpha needs
    // factors of its own: blended like the colours it would be 0.5 x 0.5 + 1 x 0.5 = 0.75, while
    // adding the source alpha unscaled gives 0.5 + 0.5 = 1, the 255 expected here.
    eng::RenderTexture target(64, 64);
    ASSERT_TRUE(target.Create());
    camera->targetTexture = &target;
    camera->backgroundColor = Color{0, 0, 1, 1};
    kit::AddMesh("half", kit::Quad({0, 0}, {40, 40}), kit::MakeMaterial("Sprite", Color{1, 0, 0, 0.5f}));
    // The camera draws into the target, so the engine's frame is run directly and the target is
    // captured afterwards by hand.
    engine->Frame(1.0f / 60.0f);
    eng::Screenshot shot;
    ASSERT_TRUE(shot.Capture(Backend(), &target, 64, 64));
    const uint8_t* p = shot.At(32, 32);
    EXPECT_NEAR(p[0], 128, 2);
    EXPECT_NEAR(p[2], 128, 2);
    EXPECT_EQ(p[3], 255) << "destination alpha must stay 1";
    // The camera holds a plain pointer to a local, which has to be cleared before the target is
    // destroyed at the end of the test.
    camera->targetTexture = nullptr;
}

TEST_F(GlBackendTest, InsideMaskDrawsOnlyWhereTheMaskWasWrittenThisPass) {
    auto mask = std::make_shared<eng::Material>("AreaMask");
    // The mark covers x from -8 to 0 and the red quad below x from -8 to 8, so the quad is cut at
    // x = 0. The renderer is kept so that the second frame can switch the mark off.
    eng::MeshRenderer* maskRenderer = kit::AddMesh("mask", kit::Quad({-4, 0}, {8, 8}), mask, 0);
    auto inside = kit::MakeMaterial("Sprite", kRed);
    inside->stencil = eng::StencilMode::InsideMask;
    kit::AddMesh("inside", kit::Quad({0, 0}, {16, 4}), inside, 1);

    eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-4, 0}), kRed)) << "inside the mark";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 0}), kBackground)) << "outside the mark";

    // Next frame without the mask: last frame's mark is gone.
    maskRenderer->SetEnabled(false);
    shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-4, 0}), kBackground));
}

TEST_F(GlBackendTest, StencilWorksInARenderTextureWithStencil) {
    // The last argument asks for a stencil buffer. The mask and the masked draw both need one in
    // the target itself, since the window's stencil isn't used while the camera draws here.
    eng::RenderTexture target(64, 64, eng::RenderTextureFormat::Default, true);
    ASSERT_TRUE(target.Create());
    camera->targetTexture = &target;
    // The mask covers x from -10 to 0, so its right edge runs through the middle of the target:
    // column 24 of 64 is inside it and column 40 is outside. The stroke shader tests the stencil
    // without the material's stencil mode being set.
    kit::AddMesh("mask", kit::Quad({-5, 0}, {10, 20}), std::make_shared<eng::Material>("AreaMask"), 0);
    kit::AddMesh("strokes", kit::Quad({0, 0}, {20, 20}), kit::MakeMaterial("PaintStrokeMasked", kRed), 1);
    engine->Frame(1.0f / 60.0f);
    eng::Screenshot shot;
    ASSERT_TRUE(shot.Capture(Backend(), &target, 64, 64));
    // The stroke material on a plain quad covers its middle; left of centre is masked in.
    EXPECT_EQ(shot.At(24, 32)[0], 255);
    // Red alone at 255 would also fit white; zero green settles that the stroke's colour was
    // drawn.
    EXPECT_EQ(shot.At(24, 32)[1], 0);
    EXPECT_EQ(shot.At(40, 32)[0], 51) << "right half must stay the background";
    camera->targetTexture = nullptr;
}

// A mark written in one frame is gone in the next, and stays gone in the
// frames after (where nothing marks the buffer, its stencil is not cleared).
TEST_F(GlBackendTest, AMarkInARenderTextureLastsOnlyItsOwnPass) {
    eng::RenderTexture target(64, 64, eng::RenderTextureFormat::Default, true);
    ASSERT_TRUE(target.Create());
    camera->targetTexture = &target;
    eng::MeshRenderer* mask =
        kit::AddMesh("mask", kit::Quad({-5, 0}, {10, 20}), std::make_shared<eng::Material>("AreaMask"), 0);
    kit::AddMesh("strokes", kit::Quad({0, 0}, {20, 20}), kit::MakeMaterial("PaintStrokeMasked", kRed), 1);
    eng::Screenshot shot;
    engine->Frame(1.0f / 60.0f);
    ASSERT_TRUE(shot.Capture(Backend(), &target, 64, 64));
    // This is the precondition for the loop below. If the stroke had not been drawn here, finding
    // the background in later frames would say nothing about the mark.
    ASSERT_EQ(shot.At(24, 32)[0], 255) << "masked in";
    mask->SetEnabled(false);
    // Frame 2 is the first without the mask, right after a frame that wrote one. Frames 3 and 4
    // follow frames that wrote none, so an old mark must not come back once the clear is left out.
    for (int frame = 2; frame <= 4; ++frame) {
        engine->Frame(1.0f / 60.0f);
        ASSERT_TRUE(shot.Capture(Backend(), &target, 64, 64));
        EXPECT_EQ(shot.At(24, 32)[0], 51) << "frame " << frame << " drew inside an old mark";
    }
    camera->targetTexture = nullptr;
}

// --- GL calls -------------------------------------------------------------------------

namespace {

using eng::gl::GlFunctionId;

struct SteadyFrameCase {
    std::string name;
    // Fills the scene with objects. It runs after the fixture has been set up anew, so it can
    // count on an empty scene with a camera.
    std::function<void()> build;
    // A state call that isn't listed is expected zero times, so leaving one out is a claim too,
    // not a gap.
    std::vector<std::pair<GlFunctionId, uint64_t>> expected; // calls in the second of two same frames
};

} // namespace

// A frame drawn again unchanged sends GL only what differs from one draw to
// the next: no binding, setting or uniform the frame before left in place.
TEST_F(GlBackendTest, AnUnchangedFrameSendsOnlyWhatDiffersBetweenItsDraws) {
    using F = GlFunctionId;
    // State calls a steady frame has no reason to make (unless listed in a case).
    const std::vector<F> state = {F::UseProgram,        F::BindTexture,
                                  F::ActiveTexture,     F::BindVertexArray,
                                  F::BindFramebuffer,   F::Viewport,
                                  F::Scissor,           F::Enable,
                                  F::Disable,           F::ClearColor,
                                  F::BlendFuncSeparate, F::StencilFunc,
                                  F::StencilOp,         F::UniformMatrix4fv,
                                  F::Uniform1f,         F::Uniform4f,
                                  F::TexParameteri,     F::VertexAttribPointer,
                                  F::BindBuffer,        F::BufferData,
                                  F::TexSubImage2D};
    // The counts go round from one frame to the next: a frame starts with whatever its
    // predecessor's last draw left set. One draw therefore needs no switch at all, while two draws
    // that differ need two, one to get back to the first and one to reach the second. Three meshes
    // need three vertex array binds for the same reason.
    const std::vector<SteadyFrameCase> cases = {
        {"one textured quad",
         [] {
             auto m = kit::MakeMaterial("Sprite", kRed);
             m->SetTexture("_MainTex", Solid(Color::White()));
             kit::AddMesh("a", kit::Quad({0, 0}, {4, 4}), m);
         },
         {{F::DrawElements, 1}}},
        {"three quads sharing one material",
         [] {
             auto m = kit::MakeMaterial("Sprite", kRed);
             for (int i = 0; i < 3; ++i) kit::AddMesh("q", kit::Quad({-5.0f + 5.0f * i, 0}, {2, 2}), m);
         },
         // Each has its own mesh; the models are all identity.
         {{F::DrawElements, 3}, {F::BindVertexArray, 3}}},
        {"two colours on one shader, each with its own texture",
         [] {
             auto a = kit::MakeMaterial("Sprite", kRed);
             a->SetTexture("_MainTex", Solid(Color::White()));
             auto b = kit::MakeMaterial("Sprite", kGreen);
             b->SetTexture("_MainTex", Solid(Color{1, 1, 1, 0.5f}));
             kit::AddMesh("a", kit::Quad({-4, 0}, {3, 3}), a, 0);
             kit::AddMesh("b", kit::Quad({4, 0}, {3, 3}), b, 1);
         },
         {{F::DrawElements, 2}, {F::BindVertexArray, 2}, {F::BindTexture, 2}, {F::Uniform4f, 2}}},
        {"two shaders in turn",
         [] {
             // The two tints differ, yet no Uniform4f is expected: GL keeps uniform values with
             // each program, so switching programs brings the right colour back by itself.
             kit::AddMesh("a", kit::Quad({-4, 0}, {3, 3}), kit::MakeMaterial("Sprite", kRed), 0);
             kit::AddMesh("b", kit::Quad({4, 0}, {3, 3}), kit::MakeMaterial("PaintStrokeMasked", kGreen), 1);
         },
         // The second tests the stencil, the first does not.
         {{F::DrawElements, 2}, {F::BindVertexArray, 2}, {F::UseProgram, 2}, {F::Enable, 1}, {F::Disable, 1}}},
        {"a mask and a masked draw",
         [] {
             kit::AddMesh("mask", kit::Quad({-4, 0}, {8, 8}), std::make_shared<eng::Material>("AreaMask"), 0);
             auto inside = kit::MakeMaterial("Sprite", kRed);
             inside->stencil = eng::StencilMode::InsideMask;
             // Both draws use the stencil test, so it stays enabled and no Enable or Disable is
             // expected. Writing the mark and testing it need different functions and operations,
             // which are switched twice a frame.
             kit::AddMesh("inside", kit::Quad({0, 0}, {16, 4}), inside, 1);
         },
         {{F::DrawElements, 2}, {F::BindVertexArray, 2}, {F::UseProgram, 2}, {F::StencilFunc, 2}, {F::StencilOp, 2}}},
    };
    for (const SteadyFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // googletest has already run SetUp for the test body, so each case first tears that down
        // and then builds a fresh fixture. The last case's fixture is torn down by googletest as
        // usual.
        TearDown();
        SetUp();
        c.build();
        // The first frame makes the programs, uploads the data and sets the state. The counts read
        // below are those of the second.
        Frame();
        Frame();
        // Fetched inside the loop because the fixture, and the backend with it, was set up again
        // for this case.
        const eng::gl::GlCallCounts& calls = Backend().FrameCalls();
        uint64_t total = 0;
        for (uint64_t n : calls) total += n;
        // The statistic must equal the sum of the counts per function, so a call counted in one
        // place but not in the other shows up here.
        EXPECT_EQ(static_cast<uint64_t>(Backend().FrameStats().glCalls), total);
        EXPECT_EQ(calls[static_cast<size_t>(F::DrawElements)], static_cast<uint64_t>(Backend().FrameStats().draws));
        EXPECT_EQ(calls[static_cast<size_t>(F::Clear)], 1u) << "the camera's clear";
        for (F f : state) {
            uint64_t want = 0;
            for (const auto& [id, n] : c.expected)
                if (id == f) want = n;
            EXPECT_EQ(calls[static_cast<size_t>(f)], want) << eng::gl::GlFunctions::FunctionName(f);
        }
        // The loop above covers only the functions in the state list. This one also checks
        // expected calls outside it, such as DrawElements.
        for (const auto& [id, n] : c.expected)
            EXPECT_EQ(calls[static_cast<size_t>(id)], n) << eng::gl::GlFunctions::FunctionName(id);
    }
}

// Meshes that stop changing move into one shared vertex array: the frame is
// the same bytes before and after, draws one after another bind no vertex
// array, a settled mesh that changes draws its new shape, and after a lost
// context they come back and settle again, looking the same.
TEST_F(GlBackendTest, SettledMeshesShareOneVertexArrayAndLookTheSame) {
    using F = eng::gl::GlFunctionId;
    constexpr int kSettle = 40; // frames, more than a mesh needs to settle
    auto corner = std::make_shared<eng::Texture2D>(2, 2);
    corner->Fill(kRed);
    // Only texel (0, 0) is green, so a mesh without uvs shows green if it really reads uv 0, and
    // red if it reads from elsewhere in the texture.
    corner->SetPixel(0, 0, kGreen);
    corner->Apply();
    // Point sampling reads one texel. At uv 0, the very corner of the texture, a linear filter
    // could mix in neighbouring red.
    corner->filterMode = eng::FilterMode::Point;
    auto cornered = kit::MakeMaterial("Sprite");
    cornered->SetTexture("_MainTex", corner);
    // Vertex colours and uvs; uvs without colours; neither (uv 0 and white).
    kit::AddMesh("quad", kit::Quad({-3, 4}, {3, 3}, kBlue), kit::MakeMaterial("Sprite"), 0);
    kit::AddMesh("blob", kit::Polygon(kit::Blob({3, 4}, 1.5f, 0.2f, 5)), cornered, 1);
    auto bare = std::make_shared<eng::Mesh>();
    const eng::Vec3 corners[3] = {{-4, -1, 0}, {-1, -1, 0}, {-4, 2, 0}};
    const uint32_t triangle[3] = {0, 1, 2};
    bare->SetVertices(corners);
    bare->SetTriangles(triangle);
    kit::AddMesh("bare", bare, cornered, 2);
    auto moving = kit::Quad({2, -4}, {2, 2}, kRed);
    kit::AddMesh("moving", moving, kit::MakeMaterial("Sprite"), 3);
    const eng::gl::GlCallCounts& calls = Backend().FrameCalls();
    // The reference stays the same while the counts behind it change with each frame, so the
    // lambda reads the latest frame's number whenever it is called.
    auto vertexArrayBinds = [&] { return calls[static_cast<size_t>(F::BindVertexArray)]; };

    Frame();
    // Taken from the second frame, when nothing is left to upload. Four meshes in four vertex
    // arrays cost four binds, because the first draw has to switch back from the fourth.
    const eng::Screenshot fresh = Frame();
    EXPECT_EQ(vertexArrayBinds(), 4u) << "each in its own vertex array at first";
    EXPECT_TRUE(ColorNear(PixelAt(fresh, {-3.5f, -0.5f}), kGreen)) << "no uvs reads the corner texel, no colours white";
    for (int i = 0; i < kSettle; ++i) Frame();
    const eng::Screenshot settled = Frame();
    EXPECT_EQ(vertexArrayBinds(), 0u) << "one vertex array, still bound from the frame before";
    EXPECT_EQ(Backend().FrameStats().draws, 4);
    // The comparison is byte for byte with no tolerance: moving the vertices into shared storage
    // must not change a single pixel, whichever attributes a mesh has.
    EXPECT_TRUE(settled.rgba == fresh.rgba) << "settled meshes draw the same pixels";

    // The quad moves from x 1 to 3 over to x -1 to 1. The point (2.5, -4) was inside the old shape
    // and is outside the new one, so it shows the background only if the settled copy is no longer
    // drawn.
    const eng::Vec3 moved[4] = {{-1, -5, 0}, {-1, -3, 0}, {1, -3, 0}, {1, -5, 0}};
    moving->SetVertices(moved);
    eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, -4}), kRed)) << "the changed mesh draws its new vertices";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {2.5f, -4}), kBackground));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-3, 4}), kBlue));
    for (int i = 0; i < kSettle; ++i) Frame();
    // From here on the reference is the picture taken after the move; the first one still shows
    // the quad in its old place.
    const eng::Screenshot resettled = Frame();
    EXPECT_EQ(vertexArrayBinds(), 0u);
    EXPECT_TRUE(resettled.rgba == shot.rgba);

    std::string error;
    ASSERT_TRUE(Backend().RecoverFromContextLoss(&error)) << error;
    // This first frame after the loss is compared at once, before any mesh has had time to settle
    // again.
    EXPECT_TRUE(Frame().rgba == shot.rgba) << "remade in their own vertex arrays";
    for (int i = 0; i < kSettle; ++i) Frame();
    EXPECT_TRUE(Frame().rgba == shot.rgba) << "settled again after the loss";
    EXPECT_EQ(vertexArrayBinds(), 0u);
}

// --- uploads and lifetime --------------------------------------------------------------

// A mesh's vertices go up as one buffer with their attributes side by side:
// a changed mesh costs one vertex and one index upload, and each layout (with
// or without uvs or colours, and switching between them) reads its own values.
TEST_F(GlBackendTest, AChangedMeshUploadsItsVerticesAsOneBuffer) {
    using F = eng::gl::GlFunctionId;
    auto quad = kit::Quad({-3, 0}, {3, 3}, kBlue);
    quad->MarkDynamic();
    kit::AddMesh("quad", quad, kit::MakeMaterial("Sprite"), 0);
    // Colours but no uvs: the colours sit right after the positions.
    auto plain = std::make_shared<eng::Mesh>();
    // The corners run round the square, so the triangles 0 1 2 and 0 2 3 share the diagonal from
    // corner 0 to corner 2.
    const eng::Vec3 corners[4] = {{2, -1.5f, 0}, {2, 1.5f, 0}, {5, 1.5f, 0}, {5, -1.5f, 0}};
    const Color greens[4] = {kGreen, kGreen, kGreen, kGreen};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    plain->SetVertices(corners);
    plain->SetColors(greens);
    plain->SetTriangles(indices);
    kit::AddMesh("plain", plain, kit::MakeMaterial("Sprite"), 1);
    const eng::gl::GlCallCounts& calls = Backend().FrameCalls();
    eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-3, 0}), kBlue));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {3.5f, 0}), kGreen));

    const Color reds[4] = {kRed, kRed, kRed, kRed};
    // Only the colours change, but they share a buffer with positions and uvs, so the vertices go
    // up again as a whole. With the indices that makes the two uploads expected below; the other
    // mesh is unchanged and adds none.
    quad->SetColors(reds);
    shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-3, 0}), kRed));
    EXPECT_EQ(calls[static_cast<size_t>(F::BufferData)], 2u) << "vertices and indices";
    EXPECT_EQ(calls[static_cast<size_t>(F::BindBuffer)], 2u);
    // The vertex array remembers where each attribute sits, so new data in the same layout needs
    // no pointers set.
    EXPECT_EQ(calls[static_cast<size_t>(F::VertexAttribPointer)], 0u) << "the same layout";

    // Dropping the colours changes the layout, so the attribute setup from before no longer fits.
    // The vertices must then read white rather than the old red or bytes that belong to another
    // attribute.
    quad->SetColors({});
    shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-3, 0}), Color::White())) << "no colours reads white";
    quad->SetColors(greens);
    shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-3, 0}), kGreen));
    // The other mesh has a layout of its own and must come through the quad's switches unchanged.
    EXPECT_TRUE(ColorNear(PixelAt(shot, {3.5f, 0}), kGreen));
}

TEST_F(GlBackendTest, MeshesAndTexturesUploadOnlyWhenTheyChange) {
    auto material = kit::MakeMaterial("Sprite");
    auto texture = Solid(kGreen);
    material->SetTexture("_MainTex", texture);
    auto mesh = kit::Quad({0, 0}, {4, 4});
    mesh->MarkDynamic();
    kit::AddMesh("a", mesh, material);

    Frame();
    EXPECT_EQ(Backend().FrameStats().meshUploads, 1);
    EXPECT_EQ(Backend().FrameStats().textureUploads, 1);
    // Nothing changed since the last frame, so both counts must be zero; they are counts for one
    // frame, not running totals.
    Frame();
    EXPECT_EQ(Backend().FrameStats().meshUploads, 0);
    EXPECT_EQ(Backend().FrameStats().textureUploads, 0);

    // One colour for each of the quad's four vertices. Had the old white vertices been kept, the
    // blue texture would show as blue instead of the black expected below.
    mesh->SetColors(std::vector<Color>(4, kRed));
    texture->Fill(kBlue);
    texture->Apply();
    const eng::Screenshot shot = Frame();
    EXPECT_EQ(Backend().FrameStats().meshUploads, 1);
    EXPECT_EQ(Backend().FrameStats().textureUploads, 1);
    // Red vertices x blue texture: the new data is what shows.
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), Color{0, 0, 0, 1}));
}

TEST_F(GlBackendTest, DestroyingMeshesAndTexturesFreesTheirGlObjects) {
    auto material = kit::MakeMaterial("Sprite");
    auto texture = Solid(kGreen);
    material->SetTexture("_MainTex", texture);
    auto mesh = kit::Quad({0, 0}, {4, 4});
    eng::MeshRenderer* r = kit::AddMesh("a", mesh, material);
    Frame();
    // The counts are compared relative to this moment and only have to be at least one, so objects
    // the backend keeps for itself don't upset the test.
    const size_t meshes = Backend().MeshCount(), textures = Backend().TextureCount();
    ASSERT_GE(meshes, 1u);
    ASSERT_GE(textures, 1u);

    // The mesh has two owners, the filter and the local pointer, and the texture also has two, the
    // material and its local. Both have to let go before the object is destroyed. No frame is
    // drawn before the counts are checked, so the GL objects must go with their owners and not at
    // the next draw.
    r->gameObject().GetComponent<eng::MeshFilter>()->mesh.reset();
    mesh.reset();
    material->SetTexture("_MainTex", nullptr);
    texture.reset();
    EXPECT_EQ(Backend().MeshCount(), meshes - 1);
    EXPECT_EQ(Backend().TextureCount(), textures - 1);

    {
        eng::RenderTexture rt(32, 32);
        ASSERT_TRUE(rt.Create());
        // A render texture counts as one texture: textures - 1 after the release above, plus this
        // one, is textures again. Leaving the block destroys it and the count drops back.
        EXPECT_EQ(Backend().TextureCount(), textures);
    }
    EXPECT_EQ(Backend().TextureCount(), textures - 1);
}

TEST_F(GlBackendTest, MeshWithIndicesPastItsVerticesIsSkippedAndReported) {
    eng::LogCapture log;
    auto bad = std::make_shared<eng::Mesh>();
    const eng::Vec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three vertices allow indices 0 to 2, so 7 points past the end. The bad mesh is drawn first,
    // which shows that skipping it doesn't stop the good one after it.
    const uint32_t idx[3] = {0, 1, 7};
    bad->SetVertices(v);
    bad->SetTriangles(idx);
    kit::AddMesh("bad", bad, kit::MakeMaterial("Sprite", kRed), 0);
    kit::AddMesh("good", kit::Quad({4, 4}, {3, 3}), kit::MakeMaterial("Sprite", kGreen), 1);
    Frame();
    const eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 4}), kGreen));
    // The skip is counted anew for each frame, while the log line must come once over both frames.
    EXPECT_EQ(Backend().FrameStats().skippedDraws, 1);
    EXPECT_EQ(log.Count("past its 3 vertices"), 1);
}

// --- targets and reading back ------------------------------------------------------------

TEST_F(GlBackendTest, ReadPixelsRowsRunBottomUp) {
    // The quad fills y from -10 to 0, the lower half of the view. Row 2 must be red and a row near
    // the last must be the background's 51; with rows running from the top the two would swap.
    kit::AddMesh("low", kit::Quad({0, -5}, {30, 10}), kit::MakeMaterial("Sprite", kRed));
    const eng::Screenshot shot = Frame();
    EXPECT_EQ(shot.At(kWidth / 2, 2)[0], 255);
    EXPECT_EQ(shot.At(kWidth / 2, kHeight - 3)[0], 51);
}

TEST_F(GlBackendTest, ImmediateDrawingUsesTheMeshPositionsAsClipSpace) {
    const eng::RenderTextureHandle lent = Render().GetTemporary(32, 32, eng::RenderTextureFormat::Default);
    eng::RenderTexture* target = lent.Get();
    auto material = kit::MakeMaterial("Sprite", kRed);
    // The corners span x from -1 to 0 and y from -1 to 1, the left half of clip space. With no
    // camera applied, that is columns 0 to 15 of the 32, so column 4 is red and column 28 keeps
    // the clear colour.
    auto leftHalf = kit::Quad({-0.5f, 0}, {1, 2});
    eng::Graphics::SetRenderTarget(target);
    eng::Graphics::ClearColor(kBlue);
    // SetPass picks the material that the following DrawMeshNow uses, so it has to come first, and
    // the target has to be set before both.
    eng::Graphics::SetPass(*material, 0);
    eng::Graphics::DrawMeshNow(*leftHalf);
    eng::Graphics::SetRenderTarget(nullptr);
    eng::Screenshot shot;
    ASSERT_TRUE(shot.Capture(Backend(), target, 32, 32));
    EXPECT_EQ(shot.At(4, 16)[0], 255);
    EXPECT_EQ(shot.At(28, 16)[2], 255);
    EXPECT_EQ(shot.At(28, 16)[0], 0);
    Render().ReleaseTemporary(lent);
}

TEST_F(GlBackendTest, SingleChannelTargetsClearAndReadBack) {
    eng::RenderTexture target(16, 16, eng::RenderTextureFormat::R8);
    ASSERT_TRUE(target.Create());
    eng::Graphics::SetRenderTarget(&target);
    eng::Graphics::ClearColor({0.5f, 0.9f, 0.9f, 1});
    eng::Graphics::SetRenderTarget(nullptr);
    eng::Screenshot shot;
    ASSERT_TRUE(shot.Capture(Backend(), &target, 16, 16));
    // 0.5 x 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(shot.At(8, 8)[0], 128, 1);
    EXPECT_EQ(shot.At(8, 8)[1], 0) << "only the red channel exists";
}

TEST_F(GlBackendTest, RenderTextureDrawnIntoShowsOnASprite) {
    const eng::RenderTextureHandle paint = Render().GetTemporary(64, 64, eng::RenderTextureFormat::Default);
    eng::Graphics::SetRenderTarget(paint.Get());
    eng::Graphics::ClearColor(kGreen);
    eng::Graphics::SetRenderTarget(nullptr);
    auto material = std::make_shared<eng::Material>("AreaPaint");
    kit::AddMesh("area", kit::Quad({0, 0}, {6, 6}), material);
    eng::Screenshot shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), Color::White())) << "no paint texture bound yet: white";
    // The material is given the handle rather than the texture behind it, which is what lets it
    // notice later that the texture was given back.
    material->SetTexture("_MainTex", paint);
    shot = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(shot, {0, 0}), kGreen));
    Render().ReleaseTemporary(paint);
}

// A material left holding a paint texture that went back to the pool samples
// white, also once the same storage is lent out again and painted.
TEST_F(GlBackendTest, AGivenBackPaintTextureSamplesWhiteEvenWhenItsStorageIsLentAgain) {
    const eng::RenderTextureHandle first = Render().GetTemporary(64, 64, eng::RenderTextureFormat::Default);
    eng::Graphics::SetRenderTarget(first.Get());
    eng::Graphics::ClearColor(kGreen);
    eng::Graphics::SetRenderTarget(nullptr);
    auto kept = std::make_shared<eng::Material>("AreaPaint");
    kept->SetTexture("_MainTex", first);
    kit::AddMesh("kept", kit::Quad({-4, 0}, {3, 3}), kept);
    ASSERT_TRUE(ColorNear(PixelAt(Frame(), {-4, 0}), kGreen));

    // Kept only to compare addresses after the release, to tell whether the pool hands out the
    // same storage.
    eng::RenderTexture* storage = first.Get();
    Render().ReleaseTemporary(first);
    EXPECT_TRUE(ColorNear(PixelAt(Frame(), {-4, 0}), Color::White())) << "given back";

    const eng::RenderTextureHandle second = Render().GetTemporary(64, 64, eng::RenderTextureFormat::Default);
    // The test rests on this. With other storage the old material could not see the new paint
    // anyway, and the check below would pass without proving anything.
    ASSERT_EQ(second.Get(), storage) << "the pool lends the same storage again";
    eng::Graphics::SetRenderTarget(second.Get());
    eng::Graphics::ClearColor(kRed);
    eng::Graphics::SetRenderTarget(nullptr);
    auto next = std::make_shared<eng::Material>("AreaPaint");
    next->SetTexture("_MainTex", second);
    kit::AddMesh("next", kit::Quad({4, 0}, {3, 3}), next);
    const eng::Screenshot shot = Frame();
    // The old material still holds the first handle, whose texture is now painted red for someone
    // else. White shows that the handle is checked and not just the storage it once led to.
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-4, 0}), Color::White())) << "the old holder does not see the new paint";
    EXPECT_TRUE(ColorNear(PixelAt(shot, {4, 0}), kRed));
    Render().ReleaseTemporary(second);
}

TEST_F(GlBackendTest, CameraViewportLimitsItsClear) {
    // The rectangle is in fractions of the screen: this camera takes the left half, the second one
    // the right. If a clear ignored its camera's rectangle, the later one would paint over the
    // other half and one of the checks below would fail.
    camera->rect = {0, 0, 0.5f, 1};
    camera->backgroundColor = kRed;
    eng::GameObject* go = eng::GameObject::Create("second");
    auto* right = go->AddComponent<eng::Camera>();
    right->rect = {0.5f, 0, 0.5f, 1};
    right->backgroundColor = kBlue;
    right->isMain = false;
    right->depth = 1;
    const eng::Screenshot shot = Frame();
    EXPECT_EQ(shot.At(10, 10)[0], 255);
    EXPECT_EQ(shot.At(kWidth - 10, 10)[2], 255);
    EXPECT_EQ(shot.At(kWidth - 10, 10)[0], 0);
}

TEST_F(GlBackendTest, EachDrawUsesItsOwnModelMatrix) {
    // One mesh and one material on three objects: only the transforms differ.
    auto mesh = kit::Quad({0, 0}, {2, 2});
    auto material = kit::MakeMaterial("Sprite", kGreen);
    const Vec2 places[] = {{-5, 5}, {0, 0}, {5, -5}};
    // The shared mesh stays centred on the origin and only the transform moves each copy. If one
    // matrix served for all three, the copies would pile up in one place and the others would show
    // the background.
    for (Vec2 p : places) kit::AddMesh("copy", mesh, material)->transform().SetPosition({p.x, p.y, 0});
    const eng::Screenshot shot = Frame();
    for (Vec2 p : places) EXPECT_TRUE(ColorNear(PixelAt(shot, p), kGreen)) << p.x << ", " << p.y;
    EXPECT_TRUE(ColorNear(PixelAt(shot, {5, 5}), kBackground));
    EXPECT_TRUE(ColorNear(PixelAt(shot, {-5, -5}), kBackground));
}

// What a phone does with a lost WebGL context, as far as llvmpipe can show it:
// every GL name is dropped and the next frame makes meshes, textures and
// programs again from their own data (the same pixels); a render texture comes
// back with new, cleared storage and says so until its owner draws it again.
TEST_F(GlBackendTest, RecoveringFromALostContextRebuildsEverythingFromItsOwnData) {
    auto material = kit::MakeMaterial("Sprite");
    material->SetTexture("_MainTex", Solid(kGreen));
    kit::AddMesh("textured", kit::Quad({-4, 0}, {3, 3}), material);
    const eng::RenderTextureHandle lent = Render().GetTemporary(32, 32, eng::RenderTextureFormat::Default);
    eng::RenderTexture* paint = lent.Get();
    ASSERT_TRUE(paint->Create());
    eng::Graphics::SetRenderTarget(paint);
    eng::Graphics::ClearColor(kRed);
    eng::Graphics::SetRenderTarget(nullptr);
    auto painted = std::make_shared<eng::Material>("AreaPaint");
    painted->SetTexture("_MainTex", lent);
    kit::AddMesh("painted", kit::Quad({4, 0}, {3, 3}), painted);
    const eng::Screenshot before = Frame();
    ASSERT_TRUE(ColorNear(PixelAt(before, {-4, 0}), kGreen));
    ASSERT_TRUE(ColorNear(PixelAt(before, {4, 0}), kRed));

    std::string error;
    ASSERT_TRUE(Backend().RecoverFromContextLoss(&error)) << error;
    // Both counts are zero before any frame is drawn, so recovery only forgets the old objects.
    // New ones are made when a draw next needs them.
    EXPECT_EQ(Backend().MeshCount(), 0u);
    EXPECT_EQ(Backend().TextureCount(), 0u);
    eng::RenderTexture::NotifyContentsLost();
    // The paint was drawn by GL and has no copy of its pixels to come back from, so its owner has
    // to learn that it must be drawn again.
    EXPECT_TRUE(paint->ContentsLost());

    eng::Screenshot after = Frame();
    EXPECT_GE(Backend().FrameStats().meshUploads, 2);
    EXPECT_GE(Backend().FrameStats().textureUploads, 1);
    EXPECT_TRUE(ColorNear(PixelAt(after, {-4, 0}), kGreen)) << "mesh, texture and program made again";
    EXPECT_TRUE(ColorNear(PixelAt(after, {0, 5}), PixelAt(before, {0, 5}))) << "the background";
    // The paint's new storage is cleared (transparent: the background shows) until drawn again.
    EXPECT_TRUE(ColorNear(PixelAt(after, {4, 0}), kBackground));
    eng::Graphics::SetRenderTarget(paint);
    eng::Graphics::ClearColor(kBlue);
    eng::Graphics::SetRenderTarget(nullptr);
    // The owner says so itself, after repainting; until then the texture keeps reporting its
    // contents as lost.
    paint->MarkContentsRestored();
    EXPECT_FALSE(paint->ContentsLost());
    after = Frame();
    EXPECT_TRUE(ColorNear(PixelAt(after, {4, 0}), kBlue));
    Render().ReleaseTemporary(lent);
}

// A restored context starts from GL's own defaults, whatever the backend had
// set before the loss: after recovery no cached binding or setting may be
// taken as still in place. The loss is played by putting every piece of
// state the backend keeps back to a fresh context's (or a useless) value.
TEST_F(GlBackendTest, AfterRecoveryNoCachedStateIsTakenAsStillSet) {
    auto half = kit::MakeMaterial("Sprite", Color{1, 0, 0, 0.5f});
    half->SetTexture("_MainTex", Solid(Color::White()));
    kit::AddMesh("half", kit::Quad({-3, 3}, {5, 5}), half, 0);
    kit::AddMesh("mask", kit::Quad({-4, -4}, {8, 8}), std::make_shared<eng::Material>("AreaMask"), 1);
    auto inside = kit::MakeMaterial("Sprite", kGreen);
    inside->stencil = eng::StencilMode::InsideMask;
    kit::AddMesh("inside", kit::Quad({0, -4}, {16, 4}), inside, 2);
    Frame();
    const eng::Screenshot before = Frame();
    // Half red over the 0.2 grey gives 0.5 + 0.1 = 0.6 in red and 0.1 in green and blue. The scene
    // is chosen so that blending, textures and the stencil all show in the picture, and wrong
    // state in any of them changes pixels.
    ASSERT_TRUE(ColorNear(PixelAt(before, {-3, 3}), Color{0.6f, 0.1f, 0.1f, 1})) << "half red over the background";
    ASSERT_TRUE(ColorNear(PixelAt(before, {-4, -4}), kGreen));
    ASSERT_TRUE(ColorNear(PixelAt(before, {4, -4}), kBackground));

    namespace gl = eng::gl;
    // The calls below go straight to the GL functions, so the state changes without the backend's
    // own record of it being updated.
    auto& f = gl::GL();
    f.UseProgram(0);
    f.BindVertexArray(0);
    f.BindFramebuffer(gl::FRAMEBUFFER, 0);
    for (gl::GLenum unit = 0; unit < 4; ++unit) {
        f.ActiveTexture(gl::TEXTURE0 + unit);
        f.BindTexture(gl::TEXTURE_2D, 0);
    }
    // Unit 0 is the active one in a fresh context, and the loop has left the last unit active.
    f.ActiveTexture(gl::TEXTURE0);
    f.Disable(gl::BLEND);
    f.BlendFuncSeparate(gl::ONE, gl::ZERO, gl::ONE, gl::ZERO);
    f.Disable(gl::STENCIL_TEST);
    f.StencilFunc(gl::ALWAYS, 0, 0xFF);
    f.StencilOp(gl::KEEP, gl::KEEP, gl::KEEP);
    // A new drawing buffer: nothing of the last frame is left to show through.
    f.Disable(gl::SCISSOR_TEST);
    f.ClearColor(1, 0, 1, 1);
    f.Clear(gl::COLOR_BUFFER_BIT);
    // The scissor and viewport are left at a single pixel. If the backend took its earlier values
    // as still set, almost nothing of the next frame would reach the screen.
    f.Enable(gl::SCISSOR_TEST);
    f.Scissor(0, 0, 1, 1);
    f.Viewport(0, 0, 1, 1);
    f.ClearColor(0, 0, 0, 0);
    std::string error;
    ASSERT_TRUE(Backend().RecoverFromContextLoss(&error)) << error;

    // The first frame is the one that counts: a second could hide a stale setting that the first
    // had put right along the way.
    const eng::Screenshot after = Frame();
    // The loop below indexes both pictures by the size of one, so a difference in size has to stop
    // the test here.
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    size_t differing = 0;
    // Differing bytes are counted, so a failure reports one number instead of a line for each
    // pixel.
    for (size_t i = 0; i < after.rgba.size(); ++i) differing += after.rgba[i] != before.rgba[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "the first frame after recovery must look as before";
}
