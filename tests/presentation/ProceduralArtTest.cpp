#include "engine/render/Texture2D.h"
#include "presentation/ProceduralArt.h"
#include <gtest/gtest.h>

using namespace eng;

namespace {

TEST(ProceduralArtTest, PolygonCoversItsInsideWithSoftEdges) {
    Texture2D tex(8, 8);
    tex.Fill(Color::Clear());
    // A square from x 2 to 6, y 2 to 5.5: the top row of pixels is half covered.
    const Vec2 square[] = {{2, 2}, {6, 2}, {6, 5.5f}, {2, 5.5f}};
    ProceduralArt::FillPolygon(tex, square, {1, 0, 0, 1});
    EXPECT_FLOAT_EQ(tex.GetPixel(3, 3).a, 1.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(3, 3).r, 1.0f);
    EXPECT_NEAR(tex.GetPixel(3, 5).a, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(tex.GetPixel(1, 3).a, 0.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(6, 3).a, 0.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(3, 6).a, 0.0f);
}

TEST(ProceduralArtTest, ConcavePolygonsFillEvenOdd) {
    Texture2D tex(10, 10);
    tex.Fill(Color::Clear());
    // A "U": the notch between the arms stays empty.
    const Vec2 u[] = {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};
    ProceduralArt::FillPolygon(tex, u, Color::White());
    EXPECT_FLOAT_EQ(tex.GetPixel(1, 8).a, 1.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(8, 8).a, 1.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(5, 8).a, 0.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(5, 1).a, 1.0f);
}

TEST(ProceduralArtTest, BlendPaintsOverWhatIsThere) {
    Texture2D tex(2, 2);
    tex.Fill({0, 0, 1, 1});
    ProceduralArt::Blend(tex, 0, 0, {1, 0, 0, 1}, 0.5f);
    const Color c = tex.GetPixel(0, 0);
    EXPECT_NEAR(c.r, 0.5f, 0.01f);
    EXPECT_NEAR(c.b, 0.5f, 0.01f);
    EXPECT_NEAR(c.a, 1.0f, 0.01f);
    // Over a clear pixel the colour is kept and only the alpha is partial.
    tex.SetPixel(1, 1, Color::Clear());
    ProceduralArt::Blend(tex, 1, 1, {0, 1, 0, 1}, 0.25f);
    EXPECT_NEAR(tex.GetPixel(1, 1).g, 1.0f, 0.01f);
    EXPECT_NEAR(tex.GetPixel(1, 1).a, 0.25f, 0.01f);
    // Outside the texture: nothing.
    ProceduralArt::Blend(tex, 5, -1, Color::White(), 1.0f);
}

TEST(ProceduralArtTest, CircleCoversItsArea) {
    Texture2D tex(32, 32);
    tex.Fill(Color::Clear());
    ProceduralArt::FillCircle(tex, {16, 16}, 10.0f, Color::White());
    float covered = 0.0f;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) covered += tex.GetPixel(x, y).a;
    EXPECT_NEAR(covered, 3.14159f * 100.0f, 3.0f);
}

} // namespace
