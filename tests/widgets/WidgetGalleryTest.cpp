/*
 * Runs the gallery screen and checks that a colour change in the picker reaches the swatch and the
 * readout, and that the square's mesh has the right shades. Setup builds the screen, keeps the
 * pointers it gets back and runs one frame, so the parts are started before a test assigns a
 * colour or touches them.
 */
#include "widgets/WidgetGallery.h"
#include "engine/harness/EngineHarness.h"
#include "engine/ui/Color32.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "widgets/ColorPicker.h"
#include "widgets/HChannelSlider.h"
#include "widgets/SVChannelPicker.h"
#include <gtest/gtest.h>

using eng::Color;
using eng::Color32;

namespace {

class WidgetGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the gallery is built, so that its text has a font to use. SB_SOURCE_DIR must
        // expand to a string literal, since the two pieces are joined at compile time.
        eng::Font::SetDefaultPath(SB_SOURCE_DIR "/content/fonts/DejaVuSans-Bold.ttf");
        harness.GetEngine().AddScene(BuildWidgetGallery);
        gallery = WidgetGallery::Build(harness.GetEngine());
        harness.Step();
        // A fatal failure in SetUp skips the test body, so the tests can use these pointers
        // without checking them.
        ASSERT_TRUE(gallery.picker && gallery.swatch && gallery.readout);
    }
    eng::Image* SquareImage() const { return gallery.picker->svChannel->image.Get(); }

    eng::EngineHarness harness; // 720x1280: one canvas unit per pixel
    WidgetGallery gallery;
};

TEST_F(WidgetGalleryTest, TheSwatchAndReadoutFollowThePicker) {
    EXPECT_EQ(gallery.swatch->GetColor(), gallery.picker->Color()) << "the opening colour is shown";
    EXPECT_NE(gallery.picker->Color(), Color(0, 0, 0, 0));

    gallery.picker->SetColor({0, 0, 1, 1});
    EXPECT_EQ(gallery.swatch->GetColor(), Color(0, 0, 1, 1));
    EXPECT_EQ(gallery.readout->GetText(), "{240.00,1.00,1.00}\n#0000FF");

    // Dragged out past the square's upper-left corner: no saturation, full value.
    harness.TouchDown(0, {130.0f, 1070.0f});
    harness.Step();
    harness.TouchMove(0, {0.0f, 1280.0f});
    harness.Step();
    harness.TouchUp(0);
    harness.Step();
    EXPECT_EQ(gallery.swatch->GetColor(), Color(1, 1, 1, 1));
    // The slider was last set to 240, yet white has no hue and is written as 0.00.
    EXPECT_EQ(gallery.readout->GetText(), "{0.00,0.00,1.00}\n#FFFFFF");
}

TEST_F(WidgetGalleryTest, TheSquareShowsWhiteBlackAndTheHueAtItsCorners) {
    // Hue 120 from the slider (its centre is at screen y 530, x from 120 to 600).
    harness.TouchDown(0, {120.0f + 480.0f / 3.0f, 530.0f});
    harness.Step();
    harness.TouchUp(0);
    harness.Step();
    struct Expect {
        eng::Vec2 uv;
        Color32 color;
    };
    // At the centre red is 255 / 4 = 63.75, rounded to 64, and green is 2 * 255 / 4 = 127.5,
    // rounded to 128.
    const Expect expected[] = {
        {{0, 0}, {0, 0, 0, 255}},           // lower-left
        {{0, 1}, {255, 255, 255, 255}},     // upper-left
        {{1, 1}, {0, 255, 0, 255}},         // upper-right: the hue
        {{1, 0}, {0, 0, 0, 255}},           // lower-right
        {{0.5f, 0.5f}, {64, 128, 64, 255}}, // the centre blends all four
        {{0, 0.5f}, {128, 128, 128, 255}},  // half-way up the white-to-black edge
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message() << e.uv.x << "," << e.uv.y);
        // Counts the matches, because the loop alone would pass if no vertex had this uv.
        // Comparing floats with == works here since 0, 0.5 and 1 are exact in binary.
        int found = 0;
        for (const eng::UIVertex& v : SquareImage()->Vertices())
            if (v.uv0 == e.uv) {
                EXPECT_EQ(v.color, e.color);
                ++found;
            }
        EXPECT_GT(found, 0) << "the square's mesh is a grid with a vertex there";
    }
}

} // namespace
