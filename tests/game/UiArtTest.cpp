#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/UiArt.h"
#include <climits>
#include <gtest/gtest.h>
#include <memory>

namespace {

eng::Texture2D& TextureOf(const std::shared_ptr<eng::Sprite>& sprite) {
    return *std::static_pointer_cast<eng::Texture2D>(sprite->texture);
}

} // namespace

// Shapes wait for their pixels until shown or until PaintSome reaches them, oldest first, about as many pixels a
// call as asked; a shape asked for again is the same one, and its pixels are the shape's whatever draws them.
TEST(UiArt, ShapesArePaintedOldestFirstWithinThePixelBudget) {
    UiArt::PaintSome(INT_MAX); // whatever other tests of this process left waiting
    // Sizes no other code asks for, so these are new shapes.
    const auto rect = UiArt::RoundedRect(37, 23, 5.0f);
    const auto disc = UiArt::Disc(41);
    const auto shown = UiArt::Disc(43);
    EXPECT_EQ(UiArt::RoundedRect(37, 23, 5.0f), rect);
    EXPECT_TRUE(TextureOf(rect).PaintPending());
    EXPECT_TRUE(TextureOf(disc).PaintPending());

    // Drawn at first sight (the backend reads its pixels): it waits no longer.
    EXPECT_EQ(TextureOf(shown).GetPixel(21, 21).a, 1.0f);
    EXPECT_EQ(TextureOf(shown).GetPixel(0, 0).a, 0.0f);

    EXPECT_EQ(UiArt::PaintSome(1), 1u); // the disc; the one shown is not waiting
    EXPECT_FALSE(TextureOf(rect).PaintPending());
    EXPECT_TRUE(TextureOf(disc).PaintPending());
    EXPECT_EQ(UiArt::PaintSome(37 * 23), 0u);
    EXPECT_FALSE(TextureOf(disc).PaintPending());

    // White inside, clear outside the rounded corners.
    const eng::Texture2D& r = TextureOf(rect);
    EXPECT_EQ(r.GetPixel(18, 11).a, 1.0f);
    EXPECT_EQ(r.GetPixel(18, 11).r, 1.0f);
    EXPECT_EQ(r.GetPixel(0, 0).a, 0.0f);
    EXPECT_EQ(r.GetPixel(36, 22).a, 0.0f);
    EXPECT_EQ(TextureOf(disc).GetPixel(20, 20).a, 1.0f);
}
