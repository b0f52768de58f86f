/*
 * Follows the interface from its components to what is drawn: each test builds canvases, images or
 * text in a UiScene, runs a frame, and then reads the recorded render commands or a graphic's
 * vertices. A command is matched to its graphic by the address of its mesh. The tests cover
 * opacity, draw order, quad geometry, when vertices are rebuilt, and modifiers that edit them. The
 * last two measure heap allocations over settled frames and run tweens on interface components.
 */
#include "UiScene.h"
#include "bench/support/AllocScope.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/UITween.h"
#include <gtest/gtest.h>

using namespace eng;

namespace {

class DrawScene : public ::testing::Test {
protected:
    // googletest makes a new fixture object for each test, so canvases and images don't carry over
    // from one to the next.
    void SetUp() override { canvas = scene.MakeCanvas(); }
    UiScene scene;
    Canvas* canvas = nullptr;
};

// Alphas multiply down the tree: 0.5 * 0.4 = 0.2. An inner group that ignores its parents leaves
// its own 0.4, and a disabled inner group drops out, leaving the outer 0.5. At 0 no command is
// issued at all.
TEST_F(DrawScene, CanvasGroupAlphaReachesDrawOpacity) {
    struct Case {
        const char* name;
        float outer, inner;
        bool innerIgnoresParents, innerEnabled;
        float opacity;
        bool drawn;
    };
    const Case cases[] = {
        {"no fade", 1.0f, 1.0f, false, true, 1.0f, true},
        {"outer only", 0.5f, 1.0f, false, true, 0.5f, true},
        {"nested groups multiply", 0.5f, 0.4f, false, true, 0.2f, true},
        {"inner ignores the outer", 0.5f, 0.4f, true, true, 0.4f, true},
        {"disabled inner group has no effect", 0.5f, 0.4f, false, false, 0.5f, true},
        {"faded out is not drawn", 0.0f, 1.0f, false, true, 0.0f, false},
    };
    for (const Case& c : cases) {
        Image* panel = scene.MakeImage(&canvas->gameObject(), "Panel", {}, {400, 400});
        auto* outer = panel->gameObject().AddComponent<CanvasGroup>();
        outer->alpha = c.outer;
        Image* icon = scene.MakeImage(&panel->gameObject(), "Icon", {}, {100, 100});
        auto* inner = icon->gameObject().AddComponent<CanvasGroup>();
        inner->alpha = c.inner;
        inner->ignoreParentGroups = c.innerIgnoresParents;
        inner->SetEnabled(c.innerEnabled);
        scene.Frame();
        // The panel is drawn too, so the icon's command has to be searched for; null means it
        // wasn't drawn.
        const RenderCommand* iconDraw = nullptr;
        for (const RenderCommand* d : scene.Draws())
            if (d->mesh == &icon->GetMesh()) iconDraw = d;
        EXPECT_EQ(iconDraw != nullptr, c.drawn) << c.name;
        if (iconDraw) {
            EXPECT_NEAR(iconDraw->opacity, c.opacity, 1e-6f) << c.name;
        }
        // The direct query has to agree with the drawn opacity, also in the row where nothing is
        // drawn.
        EXPECT_NEAR(CanvasGroup::AlphaFor(icon->gameObject()), c.opacity, 1e-6f) << c.name;
        // Removes this row's panel and icon at once, so the next row's frame holds only its own
        // graphics.
        scene.engine().DestroyImmediate(&panel->gameObject());
    }
}

// The top canvas is made before the bottom one, so creation order can't produce the expected
// result. Within a canvas a parent comes before its child, and the child before the parent's next
// sibling: A, A1, B. The inactive image is absent.
TEST_F(DrawScene, DrawsCanvasesBySortingOrderThenTreeOrder) {
    Canvas* top = scene.MakeCanvas("Top", 0.0f, 10);
    Canvas* bottom = scene.MakeCanvas("Bottom", 0.0f, -10);
    Image* a = scene.MakeImage(&canvas->gameObject(), "A", {}, {10, 10});
    Image* a1 = scene.MakeImage(&a->gameObject(), "A1", {}, {10, 10});
    Image* b = scene.MakeImage(&canvas->gameObject(), "B", {}, {10, 10});
    Image* t = scene.MakeImage(&top->gameObject(), "T", {}, {10, 10});
    Image* u = scene.MakeImage(&bottom->gameObject(), "U", {}, {10, 10});
    Image* hidden = scene.MakeImage(&canvas->gameObject(), "Hidden", {}, {10, 10});
    hidden->gameObject().SetActive(false);
    scene.Frame();
    std::vector<const void*> order;
    for (const RenderCommand* d : scene.Draws()) order.push_back(d->mesh);
    EXPECT_EQ(order,
              (std::vector<const void*>{&u->GetMesh(), &a->GetMesh(), &a1->GetMesh(), &b->GetMesh(), &t->GetMesh()}));
    EXPECT_EQ(scene.Draws().front()->shader, "UI");
    EXPECT_EQ(scene.Draws().front()->sortingOrder, -10);
}

TEST_F(DrawScene, CameraCanvasDrawsOnlyWhileItsCameraIsOn) {
    GameObject* camObject = scene.engine().CreateObject("UICamera");
    auto* cam = camObject->AddComponent<Camera>();
    canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    // Its sorting order of -100 would put it first if the order alone decided; the render mode
    // counts before it.
    Canvas* overlay = scene.MakeCanvas("Overlay", 0.0f, -100);
    Image* overImage = scene.MakeImage(&overlay->gameObject(), "Over", {}, {10, 10});
    Image* camImage = scene.MakeImage(&canvas->gameObject(), "Cam", {}, {10, 10});
    scene.Frame();
    ASSERT_EQ(scene.Draws().size(), 2u);
    EXPECT_EQ(scene.Draws()[0]->mesh, &camImage->GetMesh()) << "camera canvases draw below overlay ones";
    EXPECT_EQ(scene.Draws()[1]->mesh, &overImage->GetMesh());
    // Switching off the camera's object is enough to stop the canvas drawing, although the canvas
    // itself stays active.
    camObject->SetActive(false);
    scene.Frame();
    ASSERT_EQ(scene.Draws().size(), 1u);
    EXPECT_EQ(scene.Draws()[0]->mesh, &overImage->GetMesh());
}

// The sprite's rectangle in texels becomes a share of the texture: 64/256 and 32/128 give 0.25,
// and (64 + 128)/256 and (32 + 64)/128 give 0.75. Vertex 0 is the bottom left corner and vertex 2
// the top right. Colour channels are rounded to bytes, so 0.5 * 255 = 127.5 becomes 128.
TEST_F(DrawScene, ImageQuadCarriesSpriteUvsAndColour) {
    auto texture = std::make_shared<Texture2D>(256, 128);
    Image* image = scene.MakeImage(&canvas->gameObject(), "Icon", {}, {200, 100});
    image->SetSprite(std::make_shared<Sprite>(texture, Rect{64, 32, 128, 64}));
    image->SetColor({1.0f, 0.5f, 0.25f, 0.5f});
    scene.Frame();
    const auto& v = image->Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].position, (Vec3{-100, -50, 0}));
    EXPECT_EQ(v[2].position, (Vec3{100, 50, 0}));
    EXPECT_EQ(v[0].uv0, (Vec2{0.25f, 0.25f}));
    EXPECT_EQ(v[2].uv0, (Vec2{0.75f, 0.75f}));
    EXPECT_EQ(v[1].color, (Color32{255, 128, 64, 128}));
    // Two triangles of three indices share the four vertices.
    EXPECT_EQ(image->GetMesh().IndexCount(), 6u);
    ASSERT_EQ(scene.Draws().size(), 1u);
    EXPECT_EQ(scene.Draws()[0]->mainTexture, texture.get());
    image->SetSprite(nullptr);
    scene.Frame();
    EXPECT_EQ(scene.Draws()[0]->mainTexture, scene.Canvases().WhiteTexture()) << "plain rectangles draw white";
}

// A 100 by 50 sprite is twice as wide as high. In a 200 by 200 image the width is the limit, so it
// is drawn 200 by 100, centred.
TEST_F(DrawScene, PreserveAspectFitsTheSpriteInside) {
    Image* image = scene.MakeImage(&canvas->gameObject(), "Icon", {}, {200, 200});
    image->SetSprite(Sprite::FromTexture(std::make_shared<Texture2D>(100, 50)));
    image->SetPreserveAspect(true);
    scene.Frame();
    EXPECT_EQ(image->Vertices()[0].position, (Vec3{-100, -50, 0}));
    EXPECT_EQ(image->Vertices()[2].position, (Vec3{100, 50, 0}));
}

struct SlicedCase {
    const char* name;
    Vec2 size;           // of the image
    Vec4 border;         // of the sprite, in pixels (left, bottom, right, top)
    float unitsPerPixel; // canvas units one sprite pixel covers
    // Expected number of quads, four vertices each: 9 for a full three by three grid, fewer when a
    // column disappears or there is no border.
    size_t quads;
    float left, right; // the first column's width and the last one's, in canvas units
};

// Row two has borders of 16 and 4 pixels at 2 units each, so its outer columns are 32 and 8 wide.
// In row three the edges want 32 units but have 20, so each shrinks to 10; the middle column goes,
// and two columns by three rows leave 6 quads.
TEST_F(DrawScene, SlicedImagesKeepTheirEdgesAndStretchTheMiddle) {
    const SlicedCase cases[] = {
        {"edges at their natural size", {200, 100}, {16, 16, 16, 16}, 1.0f, 9, 16, 16},
        {"edges twice as large on a sprite of half the pixels per unit", {200, 100}, {16, 8, 4, 16}, 2.0f, 9, 32, 8},
        {"too narrow: the edges shrink together, no middle column", {20, 100}, {16, 16, 16, 16}, 1.0f, 6, 10, 10},
        {"no border: one quad", {200, 100}, {}, 1.0f, 1, 200, 200},
    };
    auto texture = std::make_shared<Texture2D>(64, 64);
    for (const SlicedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image* image = scene.MakeImage(&canvas->gameObject(), "Panel", {}, c.size);
        // Dividing the reference value makes one sprite pixel cover unitsPerPixel canvas units:
        // half the pixels per unit gives 2.
        auto sprite = Sprite::FromTexture(texture, canvas->referencePixelsPerUnit / c.unitsPerPixel);
        sprite->border = c.border;
        image->SetSprite(sprite);
        image->SetSliced(true);
        scene.Frame();
        const auto& v = image->Vertices();
        ASSERT_EQ(v.size(), c.quads * 4);
        // The first quad is the bottom left corner, the last one the top right.
        const Vec3 lo = v.front().position;
        EXPECT_EQ(lo, (Vec3{-c.size.x * 0.5f, -c.size.y * 0.5f, 0}));
        EXPECT_FLOAT_EQ(v[2].position.x - lo.x, c.left);
        // The last quad starts at its left edge, so the distance from there to the image's right
        // edge is the last column's width. With a single quad, first and last column are the same
        // 200.
        EXPECT_FLOAT_EQ(c.size.x * 0.5f - v[v.size() - 4].position.x, c.right);
        EXPECT_EQ(v[v.size() - 2].position, (Vec3{c.size.x * 0.5f, c.size.y * 0.5f, 0}));
        EXPECT_EQ(v.front().uv0, (Vec2{0, 0}));
        EXPECT_EQ(v[v.size() - 2].uv0, (Vec2{1, 1}));
        // Quad 4 is the centre of the grid, so its vertices start at 4 * 4. Its height is what the
        // bottom and top borders leave: in row two 100 - (8 + 16) * 2 = 52.
        if (c.quads == 9) {
            // The corner shows exactly the border's pixels; the middle the texture between them.
            EXPECT_EQ(v[2].uv0, (Vec2{c.border.x / 64.0f, c.border.y / 64.0f}));
            EXPECT_EQ(v[4 * 4].uv0, (Vec2{c.border.x / 64.0f, c.border.y / 64.0f}));
            EXPECT_EQ(v[4 * 4 + 2].uv0, (Vec2{1.0f - c.border.z / 64.0f, 1.0f - c.border.w / 64.0f}));
            EXPECT_FLOAT_EQ(v[4 * 4 + 2].position.y - v[4 * 4].position.y,
                            c.size.y - (c.border.y + c.border.w) * c.unitsPerPixel);
        }
        image->SetSliced(false);
        scene.Frame();
        EXPECT_EQ(image->Vertices().size(), 4u) << "not sliced: the sprite stretched whole";
        image->gameObject().SetActive(false);
    }
}

// Vertices are built in the rectangle's own space, so moving, scaling or fading changes only how
// the mesh is drawn. Size and colour are part of the vertices and need a rebuild. Setting a colour
// equal to the current one must not count as a change.
TEST_F(DrawScene, RebuildsOnlyWhenSomethingChanged) {
    Image* image = scene.MakeImage(&canvas->gameObject(), "Icon", {}, {100, 100});
    scene.Frame();
    // The first frame builds the mesh, so the steps are counted from here.
    const int built = image->RebuildCount();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool rebuilds;
    };
    RectTransform* rt = image->GetRectTransform();
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"moved",
         [&] {
             rt->anchoredPosition = {30, 40};
         },
         false},
        {"scaled",
         [&] {
             image->transform().localScale = {2, 2, 1};
         },
         false},
        {"faded by a group", [&] { image->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f; }, false},
        {"same colour again", [&] { image->SetColor(Color::White()); }, false},
        {"resized",
         [&] {
             rt->sizeDelta = {120, 100};
         },
         true},
        {"recoloured",
         [&] {
             image->SetColor({1, 0, 0, 1});
         },
         true},
        {"marked dirty", [&] { image->SetVerticesDirty(); }, true},
        {"re-enabled",
         [&] {
             image->SetEnabled(false);
             image->SetEnabled(true);
         },
         true},
    };
    // A running total: the steps are applied one after another to the same image, and their
    // changes stay in place.
    int expected = built;
    for (const Step& s : steps) {
        s.change();
        scene.Frame();
        expected += s.rebuilds ? 1 : 0;
        EXPECT_EQ(image->RebuildCount(), expected) << s.name;
    }
    // The draw follows the move and scale without a rebuild.
    const RenderCommand* d = scene.Draws()[0];
    EXPECT_EQ(d->mesh, &image->GetMesh());
    // The earlier steps add up: a width of 120 at scale 2 covers 240 on screen, and the centre
    // sits 30 to the right of 540.
    const Rect screen = rt->GetScreenRect();
    EXPECT_NEAR(screen.width, 240.0f, 1e-3f);
    EXPECT_NEAR(screen.Center().x, 540.0f + 30.0f, 1e-3f);
}

TEST_F(DrawScene, ComponentsAddedOrRemovedLaterAreSeen) {
    // Starts as a bare rectangle with nothing to draw. The components come after a frame has
    // already seen the object, so whatever was gathered about it then has to be refreshed.
    RectTransform* rt =
        scene.MakeRect(&canvas->gameObject(), "Late", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {50, 50});
    scene.Frame();
    EXPECT_TRUE(scene.Draws().empty());
    auto* image = rt->gameObject().AddComponent<Image>();
    auto* group = rt->gameObject().AddComponent<CanvasGroup>();
    group->alpha = 0.25f;
    scene.Frame();
    ASSERT_EQ(scene.Draws().size(), 1u);
    EXPECT_EQ(scene.Draws()[0]->opacity, 0.25f);
    EXPECT_EQ(scene.Canvases().Raycast({540, 960}), image);
    scene.engine().Destroy(group);
    scene.Frame(); // dying this frame: no longer counts
    EXPECT_EQ(scene.Draws()[0]->opacity, 1.0f);
    // Removed straight away, unlike the group above. The object itself stays, but without a
    // graphic it is neither drawn nor hit.
    scene.engine().DestroyImmediate(image);
    scene.Frame();
    EXPECT_TRUE(scene.Draws().empty());
    EXPECT_EQ(scene.Canvases().Raycast({540, 960}), nullptr);
}

// Paints the right half of a graphic red and may add a quad.
class RightHalfRed : public Component, public MeshModifier {
public:
    bool addQuad = false;
    int calls = 0;
    // Number of vertices received, taken before a quad is added.
    size_t seen = 0;
    void ModifyMesh(std::vector<UIVertex>& vertices) override {
        ++calls;
        seen = vertices.size();
        for (UIVertex& v : vertices)
            if (v.uv0.x > 0.5f) v.color = {255, 0, 0, 255};
        // Repeats the first four vertices, so it needs at least one quad to be there. push_back of
        // an element of the same vector is valid even when the vector has to grow.
        if (addQuad)
            for (int i = 0; i < 4; ++i) vertices.push_back(vertices[static_cast<size_t>(i)]);
    }
};

TEST_F(DrawScene, MeshModifierChangesTheBuiltVertices) {
    Image* image = scene.MakeImage(&canvas->gameObject(), "Square", {}, {100, 100});
    auto* modifier = image->gameObject().AddComponent<RightHalfRed>();
    scene.Frame();
    const auto colours = [&] {
        std::vector<Color32> c;
        for (const UIVertex& v : image->Vertices()) c.push_back(v.color);
        return c;
    };
    const Color32 white{255, 255, 255, 255}, red{255, 0, 0, 255};
    // Without a sprite the texture coordinates span 0 to 1. Vertices 0 and 1 lie on the left edge
    // and 2 and 3 on the right, so only the last two pass the 0.5 test.
    EXPECT_EQ(colours(), (std::vector<Color32>{white, white, red, red}));
    EXPECT_EQ(image->GetMesh().Colors()[2], (Color{1, 0, 0, 1})) << "the mesh the backend draws carries it";
    const int calls = modifier->calls;
    scene.Frame();
    EXPECT_EQ(modifier->calls, calls) << "nothing changed: no rebuild, no modifier call";

    modifier->SetEnabled(false);
    scene.Frame();
    EXPECT_EQ(colours(), (std::vector<Color32>{white, white, white, white})) << "disabling rebuilds without it";

    // addQuad is a plain field that tells the image nothing; it takes effect because enabling the
    // modifier makes the image rebuild.
    modifier->SetEnabled(true);
    modifier->addQuad = true;
    scene.Frame();
    EXPECT_EQ(image->Vertices().size(), 8u);
    // The indices follow the vertex count after the modifier ran: two quads of 6.
    EXPECT_EQ(image->GetMesh().IndexCount(), 12u);
}

TEST_F(DrawScene, ModifierSeesTextGlyphs) {
    Text* text = scene.MakeText(&canvas->gameObject(), "Label", "AB", 40.0f, {300, 100});
    auto* modifier = text->gameObject().AddComponent<RightHalfRed>();
    scene.Frame();
    EXPECT_EQ(modifier->calls, 1);
    EXPECT_EQ(modifier->seen, 8u) << "two glyph quads";
    modifier->addQuad = true;
    // Needed because changing addQuad alone doesn't mark the text for a rebuild. The two glyphs' 8
    // vertices plus the added 4 make 12.
    text->SetVerticesDirty();
    scene.Frame();
    EXPECT_EQ(text->Vertices().size(), 12u);
}

// The steady state of an interface allocates nothing: unchanged frames, and
// changes that fit what was built before (same glyphs, same vertex counts).
TEST_F(DrawScene, SteadyFramesAllocateNothing) {
    // This test reads no commands, so recording is off and can't add to the allocations counted.
    scene.backend->recording = false;
    Image* panel = scene.MakeImage(&canvas->gameObject(), "Panel", {}, {600, 300});
    auto* group = panel->gameObject().AddComponent<CanvasGroup>();
    Text* label = scene.MakeText(&panel->gameObject(), "Label", "LEVEL 12", 60.0f, {500, 100});
    Image* button = scene.MakeImage(&panel->gameObject(), "Done", {0, -100}, {200, 80});
    button->gameObject().AddComponent<Button>();
    scene.harness.TouchDown(0, {100, 100});
    // Frames to warm up, with a finger already down: first-time work such as building meshes and
    // caching glyphs happens here, before anything is counted.
    scene.Frame();
    scene.Frame();
    Font* font = label->ResolveFont();
    ASSERT_NE(font, nullptr);
    const size_t glyphs = font->CachedGlyphCount();
    const uint64_t atlasVersion = font->Atlas()->Version();

    {
        // Shows that the counter reacts to an allocation; with a dead counter the zero checks
        // below would pass for nothing.
        AllocScope probe; // the counter is live in this binary
        auto held = std::make_unique<int>(1);
        // Read through a volatile, so clang cannot drop the new/delete pair.
        int* volatile seen = held.get();
        EXPECT_EQ(*seen, 1);
        EXPECT_GT(probe.Allocations(), 0u);
    }
    AllocScope unchanged;
    scene.harness.Step();
    EXPECT_EQ(unchanged.Allocations(), 0u) << "an unchanged frame";
    EXPECT_EQ(font->CachedGlyphCount(), glyphs);
    EXPECT_EQ(font->Atlas()->Version(), atlasVersion) << "no new upload";

    // A rehearsal of the changes measured next. Both labels use the same characters, so no new
    // glyph is needed, and the storage reaches the size it needs before the next count starts.
    label->SetText("LEVEL 21");
    scene.harness.Step();
    label->SetText("LEVEL 12");
    button->SetColor({0.5f, 0.5f, 0.5f, 1});
    scene.harness.Step();
    // A new scope, so the allocations of the rehearsal aren't included.
    AllocScope changed;
    label->SetText("LEVEL 21");
    group->alpha = 0.5f;
    button->SetColor({1, 1, 1, 1});
    scene.harness.TouchMove(0, {120, 140});
    scene.harness.Step();
    EXPECT_EQ(changed.Allocations(), 0u) << "relabel with cached glyphs, recolour, fade, finger moving";
    EXPECT_EQ(font->CachedGlyphCount(), glyphs);
    EXPECT_GE(label->RebuildCount(), 3);
}

TEST_F(DrawScene, TweensFadeGroupsAndGraphicsAndMoveRects) {
    Image* image = scene.MakeImage(&canvas->gameObject(), "Done", {}, {100, 100});
    auto* group = image->gameObject().AddComponent<CanvasGroup>();
    RectTransform* rt = image->GetRectTransform();
    group->alpha = 0.0f;
    Tween fade = UITween::Fade(*group, 1.0f, 0.25f);
    Tween move = UITween::AnchorPos(*rt, {0, 100}, 0.25f);
    Tween tint = UITween::ToColor(*image, {1, 0, 0, 1}, 0.25f);
    // Stops part of the way through the 0.25 s, so each value must lie between its start and its
    // end. The next 0.2 s brings the total to 0.3 s, past the end.
    scene.harness.RunSeconds(0.1f);
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_LT(group->alpha, 1.0f);
    EXPECT_GT(rt->anchoredPosition.y, 0.0f);
    EXPECT_LT(image->GetColor().g, 1.0f);
    scene.harness.RunSeconds(0.2f);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(tint.IsActive());
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(rt->anchoredPosition, (Vec2{0, 100}));
    EXPECT_EQ(image->GetColor(), (Color{1, 0, 0, 1}));

    // Each tween is keyed by its component, so KillAll stops just those.
    Tween imageFade = UITween::Fade(*image, 0.0f, 0.25f);
    Tween groupFade = UITween::Fade(*group, 0.0f, 0.25f);
    scene.harness.Step(3);
    TweenSystem& tweens = scene.engine().GetSystem<TweenSystem>();
    // Returns 1 although the group sits on the same object and is fading too, because the key is
    // the component and not its object.
    EXPECT_EQ(tweens.KillAll(image), 1);
    EXPECT_FALSE(imageFade.IsActive());
    const float stoppedAt = image->GetColor().a;
    scene.harness.RunSeconds(0.3f);
    EXPECT_EQ(image->GetColor().a, stoppedAt) << "killed where it was, without completing";
    EXPECT_GT(stoppedAt, 0.0f);
    EXPECT_EQ(group->alpha, 0.0f) << "the group's fade ran on";
    EXPECT_FALSE(groupFade.IsActive());

    // A destroyed target stops its tweens silently.
    Tween last = UITween::SizeDelta(*rt, {300, 300}, 1.0f);
    scene.engine().Destroy(&image->gameObject());
    // Three frames are far fewer than the 1 s the tween lasts, so it is inactive because its
    // target is gone, not because it finished.
    scene.harness.Step(3);
    EXPECT_FALSE(last.IsActive());
}

} // namespace
