/*
 * Checks generated textures texel by texel on the CPU, with no GL context or engine. The dot and
 * brush tests look at alpha at chosen distances from the centre, and the tile test walks each
 * texel and its neighbour across the wrap.
 */
#include "engine/render/ProceduralTextures.h"
#include <gtest/gtest.h>

using eng::ProceduralTextures;
using eng::Texture2D;

namespace {
float Alpha(const Texture2D& t, int x, int y) { return t.GetPixel(x, y).a; }
} // namespace

TEST(ProceduralTexturesTest, RoundDotFillsTheSquareWithADisc) {
    auto dot = ProceduralTextures::RoundDot(32);
    ASSERT_EQ(dot->Width(), 32);
    EXPECT_FLOAT_EQ(Alpha(*dot, 16, 16), 1.0f);
    EXPECT_GT(Alpha(*dot, 0, 16), 0.9f) << "the disc reaches the edge's middle";
    EXPECT_FLOAT_EQ(Alpha(*dot, 0, 0), 0.0f) << "corners are outside";
    // The centre of texel (3, 3) is about 17.7 from the middle, past the radius of 16.
    EXPECT_FLOAT_EQ(Alpha(*dot, 3, 3), 0.0f);
    for (int i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(Alpha(*dot, i, 5), Alpha(*dot, 31 - i, 5)) << "mirrored left to right at " << i;
        EXPECT_FLOAT_EQ(Alpha(*dot, 5, i), Alpha(*dot, i, 5)) << "mirrored across the diagonal at " << i;
    }
}

TEST(ProceduralTexturesTest, SoftBrushFallsOffFromItsHardCore) {
    auto brush = ProceduralTextures::SoftBrush(64, 0.5f);
    EXPECT_FLOAT_EQ(Alpha(*brush, 32, 32), 1.0f);
    // The radius is 32 and the hard part half of it, 16, so 12 texels out is still solid.
    EXPECT_FLOAT_EQ(Alpha(*brush, 32 + 12, 32), 1.0f) << "inside half the radius";
    float previous = 1.0f;
    for (int x = 32; x < 64; ++x) {
        const float a = Alpha(*brush, x, 32);
        EXPECT_LE(a, previous + 1e-6f) << "alpha rises again at " << x;
        previous = a;
    }
    EXPECT_LT(Alpha(*brush, 63, 32), 0.05f);
    EXPECT_GT(Alpha(*brush, 56, 32), 0.0f) << "soft, not cut";
    EXPECT_LT(Alpha(*brush, 56, 32), 1.0f);
}

TEST(ProceduralTexturesTest, PatternTileRepeatsWithoutASeam) {
    struct Case {
        int size;
        int stripes;
    };
    for (const Case c : {Case{32, 2}, Case{48, 3}, Case{30, 4}}) {
        auto tile = ProceduralTextures::PatternTile(c.size, c.stripes);
        // Taken from the tile because 30 does not divide evenly into 4 stripes.
        const int n = tile->Width();
        EXPECT_EQ(tile->wrapMode, eng::WrapMode::Repeat);
        bool hasStripe = false, hasGap = false;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Stepping one texel across the wrap must look like stepping one texel inside.
                const float here = Alpha(*tile, x, y);
                // One step right and one down stays on the same diagonal stripe. Adding n - 1
                // instead of subtracting 1 keeps the index from going negative at y = 0.
                EXPECT_FLOAT_EQ(Alpha(*tile, (x + 1) % n, (y + n - 1) % n), here) << c.size << "/" << c.stripes;
                hasStripe = hasStripe || here > 0.2f;
                hasGap = hasGap || here == 0.0f;
            }
        EXPECT_TRUE(hasStripe);
        EXPECT_TRUE(hasGap);
    }
}
