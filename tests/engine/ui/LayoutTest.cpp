/*
 * Checks where rectangles end up on screen. A rectangle is described by anchors, pivot, position
 * and size in canvas units, the canvas turns its units into pixels with a scale taken from the
 * screen size, and the tests compare the result with figures worked out beforehand. Screen
 * rectangles start at their lower-left corner, with y growing upwards. Further tests cover scaled
 * and rotated parents, the way back from a screen point to local units, and sizing an image from
 * its sprite.
 */
#include "UiScene.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include <gtest/gtest.h>

using namespace eng;

namespace {

// Uses EXPECT for all four values, so one failing run shows everything that is off. The tolerance
// of 0.001 px absorbs float rounding.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

struct LayoutCase {
    const char* name;
    int screenW, screenH;
    float match;
    // Size is added to the span between the anchors, and position moves the pivot from its anchor
    // point. In the stretched row the span of 1080 x 1920 plus {-40, -60} gives 1040 x 1860, and
    // the pivot at {530, 950} puts the lower-left corner at {10, 20}.
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect screen; // expected, in pixels
};

// Reference 1080 x 1920. Expected rectangles worked out by hand.
const LayoutCase kLayoutCases[] = {
    {"centred at reference",
     1080,
     1920,
     0.0f,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     {440, 910, 200, 100}},
    {"top-right corner at reference",
     1080,
     1920,
     0.0f,
     {1, 1},
     {1, 1},
     {1, 1},
     {-20, -30},
     {100, 50},
     {960, 1840, 100, 50}},
    {"stretched with insets at reference",
     1080,
     1920,
     0.0f,
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {-10, -10},
     {-40, -60},
     {10, 20, 1040, 1860}},
    {"bottom strip at reference", 1080, 1920, 0.0f, {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {0, 120}, {0, 50, 1080, 120}},
    {"lower-left pivot off centre at reference",
     1080,
     1920,
     0.0f,
     {0.25f, 0.75f},
     {0.25f, 0.75f},
     {0, 0},
     {10, -20},
     {60, 40},
     {280, 1420, 60, 40}},
    // Half the pixels: everything halves.
    {"centred at half size",
     540,
     960,
     0.0f,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     {220, 455, 100, 50}},
    {"top-right corner at half size",
     540,
     960,
     0.0f,
     {1, 1},
     {1, 1},
     {1, 1},
     {-20, -30},
     {100, 50},
     {480, 920, 50, 25}},
    {"stretched with insets at half size",
     540,
     960,
     0.5f,
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {-10, -10},
     {-40, -60},
     {5, 10, 520, 930}},
    // A taller screen matched on width keeps scale 1 and grows the canvas.
    {"top-right on a tall screen, width matched",
     1080,
     2400,
     0.0f,
     {1, 1},
     {1, 1},
     {1, 1},
     {-20, -30},
     {100, 50},
     {960, 2320, 100, 50}},
    // Matched on height: scale 2400 / 1920 = 1.25, canvas 864 x 1920.
    {"centred on a tall screen, height matched",
     1080,
     2400,
     1.0f,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     {415, 1137.5f, 250, 125}},
    {"top-right on a tall screen, height matched",
     1080,
     2400,
     1.0f,
     {1, 1},
     {1, 1},
     {1, 1},
     {-20, -30},
     {100, 50},
     {930, 2300, 125, 62.5f}},
};

class LayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, PlacesRectOnScreen) {
    const LayoutCase& c = GetParam();
    // The scene is built anew for each row, since the screen size differs between rows.
    UiScene scene(c.screenW, c.screenH);
    Canvas* canvas = scene.MakeCanvas("Canvas", c.match);
    RectTransform* rt =
        scene.MakeRect(&canvas->gameObject(), "Box", c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
    ExpectRect(rt->GetScreenRect(), c.screen, c.name);
    // The rectangle in canvas units is the screen one over the scale, around the pivot.
    const float s = canvas->ScaleFactor();
    const Rect local = rt->GetRect();
    EXPECT_NEAR(local.width * s, c.screen.width, 1e-3f) << c.name;
    EXPECT_NEAR(local.height * s, c.screen.height, 1e-3f) << c.name;
    // The local origin is the pivot. With a pivot of {1, 1} and a width of 100 the rectangle
    // starts at x = -100; with a pivot of {0, 0} it starts at 0.
    EXPECT_NEAR(local.x, -c.pivot.x * local.width, 1e-3f) << c.name;
    EXPECT_NEAR(local.y, -c.pivot.y * local.height, 1e-3f) << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// two rows must not differ in punctuation alone. "top-right corner at half size" becomes
// top_right_corner_at_half_size.
INSTANTIATE_TEST_SUITE_P(Ui, LayoutCases, ::testing::ValuesIn(kLayoutCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(CanvasScale, FollowsMatchBetweenWidthAndHeight) {
    struct Case {
        int w, h;
        float match, scale, canvasW, canvasH;
    };
    // The canvas size is the screen size over the scale: 1080 / 1.25 = 864 and 2400 / 1.25 = 1920.
    // A screen of the reference shape gives the same scale for any match, as the second row shows
    // with 0.5.
    const Case cases[] = {
        {1080, 1920, 0.0f, 1.0f, 1080, 1920},
        {540, 960, 1.0f, 0.5f, 1080, 1920},
        {1080, 2400, 0.0f, 1.0f, 1080, 2400},
        {1080, 2400, 1.0f, 1.25f, 864, 1920},
        // Halfway in log space: sqrt(1 x 1.25).
        {1080, 2400, 0.5f, 1.118034f, 965.9834f, 2146.6297f},
    };
    for (const Case& c : cases) {
        UiScene scene(c.w, c.h);
        Canvas* canvas = scene.MakeCanvas("Canvas", c.match);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        EXPECT_NEAR(canvas->Size().x, c.canvasW, 1e-2f);
        EXPECT_NEAR(canvas->Size().y, c.canvasH, 1e-2f);
        // The canvas's own rectangle reports the canvas size once a frame has run.
        scene.Frame();
        const RectTransform* root = canvas->gameObject().GetComponent<RectTransform>();
        ASSERT_NE(root, nullptr);
        EXPECT_NEAR(root->sizeDelta.x, c.canvasW, 1e-2f);
        EXPECT_NEAR(root->GetSize().y, c.canvasH, 1e-2f);
    }
}

TEST(CanvasScale, ConstantPixelSizeUsesScaleFactorAndFollowsResize) {
    UiScene scene(800, 600);
    Canvas* canvas = scene.MakeCanvas();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 2.0f;
    // Anchored to the lower-left corner, so the scale of 2 turns {10, 10} into {20, 20} and 50 x
    // 25 into 100 x 50. In this mode the screen size does not affect the scale, so the resize only
    // shrinks the canvas to 400 / 2 = 200 units wide.
    RectTransform* rt = scene.MakeRect(&canvas->gameObject(), "Box", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 25});
    ExpectRect(rt->GetScreenRect(), {20, 20, 100, 50}, "constant x2");
    scene.SetScreen(400, 300);
    EXPECT_NEAR(canvas->Size().x, 200.0f, 1e-4f);
    ExpectRect(rt->GetScreenRect(), {20, 20, 100, 50}, "pinned to the corner after a resize");
}

// Nested rectangles, a scaled parent and the way back from screen to local.
class NestedLayout : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = scene.MakeCanvas();
        parent =
            scene.MakeRect(&canvas->gameObject(), "Parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 400});
        // The 400-unit parent covers 200 px around {540, 960}, from {440, 860} to {640, 1060}. The
        // child inherits the scale, so its 100 units cover 50 px, ending in that upper-right
        // corner.
        parent->transform().localScale = {0.5f, 0.5f, 1.0f};
        child = scene.MakeRect(&parent->gameObject(), "Child", {1, 1}, {1, 1}, {1, 1}, {}, {100, 100});
    }
    UiScene scene;
    Canvas* canvas = nullptr;
    RectTransform* parent = nullptr;
    RectTransform* child = nullptr;
};

TEST_F(NestedLayout, ChildFollowsParentScaleAndCorner) {
    ExpectRect(parent->GetScreenRect(), {440, 860, 200, 200}, "parent scaled about its pivot");
    ExpectRect(child->GetScreenRect(), {590, 1010, 50, 50}, "child in the parent's top-right corner");
    const auto corners = child->GetScreenCorners();
    EXPECT_NEAR(corners[1].x, 590.0f, 1e-3f); // upper-left
    EXPECT_NEAR(corners[1].y, 1060.0f, 1e-3f);
}

TEST_F(NestedLayout, ScreenPointMapsBackToLocal) {
    struct Case {
        Vec2 screen, local;
        bool inside;
    };
    // Local units are the distance from the pivot at {640, 1060} divided by the scale of 0.5, so
    // {615, 1035} is -25 px and thus -50 units on both axes. Points on the edge count as inside.
    // The last point is at -120, beyond the width of 100, yet it still maps: a successful
    // conversion does not mean the point was hit.
    const Case cases[] = {
        {{590, 1010}, {-100, -100}, true}, // the child's lower-left corner (pivot at its top-right)
        {{640, 1060}, {0, 0}, true},       // the pivot itself
        {{615, 1035}, {-50, -50}, true},
        {{580, 1035}, {-120, -50}, false},
    };
    for (const Case& c : cases) {
        Vec2 local;
        ASSERT_TRUE(child->ScreenPointToLocalPoint(c.screen, local));
        EXPECT_NEAR(local.x, c.local.x, 1e-3f);
        EXPECT_NEAR(local.y, c.local.y, 1e-3f);
        EXPECT_EQ(child->ContainsScreenPoint(c.screen), c.inside) << c.screen.x << "," << c.screen.y;
    }
}

TEST_F(NestedLayout, RotationTurnsTheRectAboutItsPivot) {
    RectTransform* bar =
        scene.MakeRect(&canvas->gameObject(), "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {}, {200, 50});
    // The pivot is the middle of the left edge, at {540, 960}. A quarter turn sends the 200-unit
    // width upwards from there and spreads the 50-unit height from x = 515 to 565. The point 150
    // px above the pivot therefore reads as x = 150 along the bar.
    bar->transform().localRotation = Quaternion::FromZ(90.0f);
    ExpectRect(bar->GetScreenRect(), {515, 960, 50, 200}, "a bar pointing up from the centre");
    Vec2 local;
    ASSERT_TRUE(bar->ScreenPointToLocalPoint({540, 1110}, local));
    EXPECT_NEAR(local.x, 150.0f, 1e-3f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);
}

TEST_F(NestedLayout, StretchedChildFollowsParentSize) {
    RectTransform* fill = scene.MakeRect(&parent->gameObject(), "Fill", {}, {}, {0.5f, 0.5f}, {}, {});
    // Margins of 10 on both sides leave 400 - 20 = 380. The parent's scale plays no part, as
    // GetRect works in local units. After the parent's resize no frame is run, so the new size has
    // to be worked out on reading.
    fill->Stretch({10, 10}, {10, 10});
    EXPECT_NEAR(fill->GetRect().width, 380.0f, 1e-3f);
    parent->sizeDelta = {600, 300};
    EXPECT_NEAR(fill->GetRect().width, 580.0f, 1e-3f);
    EXPECT_NEAR(fill->GetRect().height, 280.0f, 1e-3f);
}

TEST_F(NestedLayout, OffsetsRoundTrip) {
    // The pivot is off centre on purpose, since the offsets relate to position and size through
    // it. Setting the maximum must leave the minimum as it was; the size comes to 332 x 288.
    RectTransform* r = scene.MakeRect(&parent->gameObject(), "R", {0, 0}, {1, 1}, {0.25f, 0.75f}, {}, {});
    r->SetOffsetMin({12, 34});
    r->SetOffsetMax({-56, -78});
    EXPECT_NEAR(r->OffsetMin().x, 12.0f, 1e-4f);
    EXPECT_NEAR(r->OffsetMin().y, 34.0f, 1e-4f);
    EXPECT_NEAR(r->OffsetMax().x, -56.0f, 1e-4f);
    EXPECT_NEAR(r->OffsetMax().y, -78.0f, 1e-4f);
    EXPECT_NEAR(r->GetRect().width, 400.0f - 12.0f - 56.0f, 1e-3f);
    EXPECT_NEAR(r->GetRect().height, 400.0f - 34.0f - 78.0f, 1e-3f);
}

TEST(RectTransformOutsideCanvas, ReportsNoPlacement) {
    UiScene scene;
    GameObject* loose = scene.engine().CreateObject("Loose");
    auto* rt = loose->AddComponent<RectTransform>();
    rt->sizeDelta = {30, 20};
    RectPlacement p;
    // Without a canvas there is no scale and no place on screen, so these calls return false and
    // callers must check that. The local size is still available from sizeDelta.
    EXPECT_FALSE(rt->GetPlacement(p));
    Vec2 local;
    EXPECT_FALSE(rt->ScreenPointToLocalPoint({0, 0}, local));
    EXPECT_EQ(rt->GetCanvas(), nullptr);
    EXPECT_NEAR(rt->GetRect().width, 30.0f, 1e-4f);
}

TEST(ImageNativeSize, UsesSpritePixelsOverPixelsPerUnit) {
    struct Case {
        float ppu, refPpu;
        Vec2 size;
    };
    // The size is the sprite's pixels times the canvas's reference value over the sprite's own: 64
    // x 100 / 50 = 128 and 64 x 50 / 100 = 32.
    const Case cases[] = {{100, 100, {64, 32}}, {50, 100, {128, 64}}, {100, 50, {32, 16}}};
    for (const Case& c : cases) {
        UiScene scene;
        Canvas* canvas = scene.MakeCanvas();
        canvas->referencePixelsPerUnit = c.refPpu;
        Image* image = scene.MakeImage(&canvas->gameObject(), "Icon", {}, {10, 10});
        RectTransform* rt = image->GetRectTransform();
        // Spread anchors would add 0.6 of the canvas size to sizeDelta, so SetNativeSize has to
        // bring them together, and it does so at the minimum anchor.
        rt->anchorMin = {0.2f, 0.3f};
        rt->anchorMax = {0.8f, 0.9f};
        // The sprite covers only a 64 x 32 part of the 128 x 64 texture, so using the texture's
        // size by mistake would fail.
        image->SetSprite(std::make_shared<Sprite>(std::make_shared<Texture2D>(128, 64), Rect{0, 0, 64, 32},
                                                  Vec2{0.5f, 0.5f}, c.ppu));
        image->SetNativeSize();
        EXPECT_EQ(rt->anchorMax, rt->anchorMin);
        EXPECT_NEAR(rt->GetRect().width, c.size.x, 1e-4f) << "ppu " << c.ppu << " ref " << c.refPpu;
        EXPECT_NEAR(rt->GetRect().height, c.size.y, 1e-4f);
    }
}

} // namespace
