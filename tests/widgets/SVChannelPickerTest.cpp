/*
 * Checks how the square blends four corner colours and writes them into its image's mesh. Bilerp
 * is tested alone; the fixture then puts an Image and the picker on one object, with no slider or
 * ColorPicker around it. A test sets corner colours, runs a frame to build the mesh and reads the
 * vertex bytes, which are the corner colours times the image's own colour, rounded and limited to
 * 0..255.
 */
#include "engine/harness/EngineHarness.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Color32.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "widgets/SVChannelPicker.h"
#include <gtest/gtest.h>

using eng::Color;
using eng::Color32;
using eng::GameObject;
using eng::Vec2;

namespace {

struct BilerpCase {
    const char* what;
    Vec2 t;
    Color expected;
};

// x blends b2 into b1 and a2 into a1, and y blends the first result into the second. At (2, 0)
// this is 2 * b1 - b2 = (-1, -1, 1, 2), so limiting to the byte range is left to the mesh.
TEST(SVChannelPickerBilerp, BlendsTheFourColoursWithoutClamping) {
    const Color a1{1, 0, 0, 1}, a2{0, 1, 0, 1}, b1{0, 0, 1, 1}, b2{1, 1, 1, 0};
    const BilerpCase cases[] = {
        {"(0, 0) is b2", {0, 0}, b2},
        {"(1, 0) is b1", {1, 0}, b1},
        {"(0, 1) is a2", {0, 1}, a2},
        {"(1, 1) is a1", {1, 1}, a1},
        {"the centre averages all four", {0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.75f}},
        {"a quarter along y from b2 towards a2", {0, 0.25f}, {0.75f, 1, 0.75f, 0.25f}},
        {"x beyond 1 extrapolates", {2, 0}, {-1, -1, 1, 2}},
        {"y below 0 extrapolates", {0, -1}, {2, 1, 2, -1}},
    };
    for (const BilerpCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Color k = SVChannelPicker::Bilerp(a1, a2, b1, b2, c.t);
        EXPECT_FLOAT_EQ(k.r, c.expected.r);
        EXPECT_FLOAT_EQ(k.g, c.expected.g);
        EXPECT_FLOAT_EQ(k.b, c.expected.b);
        EXPECT_FLOAT_EQ(k.a, c.expected.a);
    }
}

// One square image on a canvas, with the picker's shading on its object.
class SVShadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<eng::Canvas>();
        GameObject* go = GameObject::Create("SV", canvas);
        go->AddComponent<eng::RectTransform>()->sizeDelta = {200.0f, 200.0f};
        image = go->AddComponent<eng::Image>();
        square = go->AddComponent<SVChannelPicker>();
        square->rect = go->GetComponent<eng::RectTransform>();
        // Called by hand, since no ColorPicker is here to do it. rect is set first because the
        // half sizes come from it.
        square->Initalize();
    }
    // Vertices of the last build: lower-left, upper-left, upper-right, lower-right.
    Color32 At(size_t i) const { return image->Vertices().at(i).color; }

    eng::EngineHarness harness;
    eng::Image* image = nullptr;
    SVChannelPicker* square = nullptr;
};

TEST_F(SVShadingTest, EachCornerTakesItsColourTimesTheImageColourRoundedToEven) {
    // Image bytes (5, 9, 255, 255); every product below that ends in .5 is a tie.
    image->SetColor(Color32(5, 9, 255, 255).ToColor());
    // The member names do not match the places on screen: m_topRightColor colours the lower-left
    // vertex, and m_bottomLeftColor the upper-right one, which carries the hue.
    square->m_topRightColor = {0.5f, 0.5f, 0.5f, 1}; // uv (0, 0): lower-left vertex
    square->m_bottomRightColor = {1, 0.25f, 0, 1};   // uv (0, 1): upper-left
    square->m_bottomLeftColor = {0, 1, 0.75f, 0.5f}; // uv (1, 1): upper-right
    square->m_topLeftColor = {0.25f, 0.75f, 1, 1};   // uv (1, 0): lower-right
    harness.Step();
    // Stops the test before At() could index past the end of a shorter mesh.
    ASSERT_EQ(image->Vertices().size(), 4u);
    struct Expect {
        const char* corner;
        Color32 color;
    };
    const Expect expected[] = {
        {"lower-left: 2.5 -> 2, 4.5 -> 4, 127.5 -> 128", {2, 4, 128, 255}},
        {"upper-left: 2.25 -> 2", {5, 2, 0, 255}},
        {"upper-right: 191.25 -> 191, alpha 127.5 -> 128", {0, 9, 191, 128}},
        {"lower-right: 1.25 -> 1, 6.75 -> 7", {1, 7, 255, 255}},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].corner);
        EXPECT_EQ(At(i), expected[i].color);
    }
}

TEST_F(SVShadingTest, ProductsOutsideTheByteRangeClamp) {
    // The image is white, so the products are 510, -255 and 382.5 before they are limited.
    square->m_topRightColor = {2, -1, 1.5f, 1};
    harness.Step();
    EXPECT_EQ(At(0), Color32(255, 0, 255, 255));
}

TEST_F(SVShadingTest, TheHueCornerReachesTheMeshOnlyWhenDirty) {
    // These two are the lower corners; the upper ones keep their starting white.
    square->m_topLeftColor = square->m_topRightColor = Color::Black();
    harness.Step();
    EXPECT_EQ(At(2), Color32(255, 255, 255, 255)) << "upper-right starts white";
    const int builds = image->RebuildCount();

    // The flag decides whether the mesh is rebuilt. With false the next frame keeps the old
    // vertices, so a caller that wants the new hue seen at once must pass true.
    square->UpdateColor({0, 1, 0, 1}, false);
    harness.Step();
    EXPECT_EQ(image->RebuildCount(), builds);
    EXPECT_EQ(At(2), Color32(255, 255, 255, 255));

    square->UpdateColor({1, 0, 0, 1}, true);
    harness.Step();
    EXPECT_EQ(image->RebuildCount(), builds + 1);
    EXPECT_EQ(At(2), Color32(255, 0, 0, 255)) << "pure hue at the upper-right";
    EXPECT_EQ(At(1), Color32(255, 255, 255, 255)) << "white at the upper-left";
    EXPECT_EQ(At(0), Color32(0, 0, 0, 255)) << "black along the bottom";
    EXPECT_EQ(At(3), Color32(0, 0, 0, 255));
}

TEST_F(SVShadingTest, ADisabledPickerLeavesTheImageColours) {
    image->SetColor(Color32(10, 20, 30, 255).ToColor());
    square->m_topRightColor = Color::Black();
    harness.Step();
    EXPECT_EQ(At(0), Color32(0, 0, 0, 255));

    // Nothing else changes here, so switching the picker off has to cause the rebuild by itself;
    // otherwise the black corner would stay. The corner colours are kept and return when it is
    // switched on again.
    square->SetEnabled(false);
    harness.Step();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(At(i), Color32(10, 20, 30, 255)) << i;

    square->SetEnabled(true);
    harness.Step();
    EXPECT_EQ(At(0), Color32(0, 0, 0, 255));
}

} // namespace
