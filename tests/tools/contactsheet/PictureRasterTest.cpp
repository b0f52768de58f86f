/*
 * Paints small pictures and reads single pixels back to prove where fills, strokes and textures
 * land. The raster tests draw straight onto a canvas of one known colour. The last test goes the
 * whole way from level text: it is read into a template, instantiated, turned into a LevelPicture
 * and rendered. Pixels are compared through a shared helper with a tolerance.
 */
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/level/LevelController.h"
#include "game/level/LevelTemplateReader.h"
#include "tools/contactsheet/LevelPicture.h"
#include "tools/contactsheet/PictureRaster.h"
#include <gtest/gtest.h>

using eng::Color;
using eng::Vec2;

namespace {

const Color kWhite = Color::White();
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// Alpha counts too, so the right colour at the wrong opacity does not pass. The default of 0.02 is
// about 5 steps of an 8-bit channel.
bool Near(Color a, Color b, float tol = 0.02f) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
           std::fabs(a.a - b.a) <= tol;
}

TEST(PictureRaster, FillsInsideOnlyWithSoftEdges) {
    PictureRaster p(20, 20, kWhite);
    p.FillRing({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, kRed);
    EXPECT_TRUE(Near(p.GetPixel(10, 10), kRed));
    EXPECT_TRUE(Near(p.GetPixel(2, 10), kWhite));
    EXPECT_TRUE(Near(p.GetPixel(15, 10), kWhite)); // the right edge runs along x = 15
    PictureRaster half(20, 20, kWhite);
    // Pixel 5 spans x from 5 to 6, so an edge at 5.5 covers half of it. Half red over white keeps
    // red at 1 and takes green from 1 to 0.5.
    half.FillRing({{5.5f, 5}, {15, 5}, {15, 15}, {5.5f, 15}}, kRed);
    const Color edge = half.GetPixel(5, 10); // half covered
    EXPECT_NEAR(edge.g, 0.5f, 0.05f);
    EXPECT_NEAR(edge.r, 1.0f, 0.01f);
}

TEST(PictureRaster, RingsOfOneFillUniteAndRingsKeepTheirHoles) {
    PictureRaster p(30, 10, kWhite);
    // Two overlapping squares fill once: the overlap is not blended twice.
    p.FillRings({{{2, 2}, {12, 2}, {12, 8}, {2, 8}}, {{8, 2}, {18, 2}, {18, 8}, {8, 8}}}, Color{1, 0, 0, 0.5f});
    // Pixel 10 lies in both squares, pixel 4 in the first alone. One blend at alpha 0.5 leaves
    // green at 0.5; a second would take it to 0.25.
    EXPECT_TRUE(Near(p.GetPixel(10, 5), p.GetPixel(4, 5)));
    EXPECT_TRUE(Near(p.GetPixel(4, 5), Color{1, 0.5f, 0.5f, 1}));
    // A self-overlapping ring is filled even-odd.
    PictureRaster q(20, 20, kWhite);
    // The path walks the outer square, steps in to (6, 6), walks the inner square and closes back
    // along the same step. A ray from the middle crosses two edges, an even number, so the middle
    // is a hole.
    q.FillRing({{2, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 2}, {6, 6}, {6, 14}, {14, 14}, {14, 6}, {6, 6}}, kBlue);
    EXPECT_TRUE(Near(q.GetPixel(4, 10), kBlue));
    EXPECT_TRUE(Near(q.GetPixel(10, 10), kWhite));
}

TEST(PictureRaster, StrokesAreAsWideAsAsked) {
    PictureRaster p(40, 20, kWhite);
    p.StrokePolyline({{5, 10}, {35, 10}}, 4.0f, kBlue);
    EXPECT_TRUE(Near(p.GetPixel(20, 10), kBlue));
    EXPECT_TRUE(Near(p.GetPixel(20, 8), kBlue));       // 1.5 from the middle
    EXPECT_TRUE(Near(p.GetPixel(20, 13), kWhite));     // 3.5 away
    EXPECT_TRUE(Near(p.GetPixel(3, 10), kBlue, 0.5f)); // round cap reaches 2 beyond the end
    EXPECT_TRUE(Near(p.GetPixel(0, 10), kWhite));
}

TEST(PictureRaster, TexturesKeepTheirOrientation) {
    eng::Texture2D tex(2, 2);  // rows bottom-up
    tex.SetPixel(0, 0, kRed);  // bottom left
    tex.SetPixel(1, 1, kBlue); // top right
    tex.SetPixel(1, 0, kWhite);
    tex.SetPixel(0, 1, kWhite);
    PictureRaster p(20, 20, Color::Black());
    // Bottom-left corner at pixel (0, 20) in a y-down picture; u right, v up.
    p.DrawTexture(tex, {0, 20}, {20, 0}, {0, -20}, kWhite);
    EXPECT_TRUE(Near(p.GetPixel(1, 18), kRed, 0.1f));
    EXPECT_TRUE(Near(p.GetPixel(18, 1), kBlue, 0.1f));
}

TEST(LevelPicture, AreasByOrderThenLinesOnTop) {
    eng::Engine engine;
    const char* text = R"({"outlineSplines": ["line"], "colorSplines": ["top", "bottom", "decor"], "objects": [
        {"name": "Line", "id": "line", "spline": {"points": [[-10, 0], [10, 0]]}},
        {"name": "Top", "id": "top", "spline": {"closed": true, "points": [[-5, -5], [-5, 5], [5, 5], [5, -5]]},
         "colorAreaPoints": {"order": 4, "colorA": "#0000ff", "points": [[0, 0]]}},
        {"name": "Bottom", "id": "bottom", "spline": {"closed": true, "points": [[-10, -10], [-10, 10], [10, 10], [10, -10]]},
         "colorAreaPoints": {"order": 1, "colorA": "#ff0000", "points": [[0, 0]]}},
        {"name": "Decor", "id": "decor", "spline": {"closed": true, "points": [[6, 6], [6, 9], [9, 9], [9, 6]]}}]})";
    LevelTemplateReader::Result r = LevelTemplateReader::ReadText(text, "t.json", ".");
    ASSERT_TRUE(r.ok()) << r.error;
    const LevelPicture pic = LevelPicture::From(*r.level.Instantiate()->GetComponent<LevelController>());
    ASSERT_EQ(pic.areas.size(), 3u);
    // Order 1 gives -97, and the same sum gives -88 for order 4, so red is painted first and blue
    // can cover it.
    EXPECT_EQ(pic.areas[0].layerOrder, 1 * 3 - 100); // the red one first although listed second
    EXPECT_EQ(pic.lines.size(), 1u);
    PictureRaster p(100, 100, Color::Black());
    // Level point (0, 0) lands on pixel (50, 50) with 4 pixels to a unit and y turned over, so
    // pixel (80, 20) is 30 / 4 = 7.5 units right and up.
    pic.Render(p, {0, 0}, 4.0f, {50, 50});
    EXPECT_TRUE(Near(p.GetPixel(50, 35), kBlue));                    // (0, 3.75): blue on top of red
    EXPECT_TRUE(Near(p.GetPixel(50, 15), kRed));                     // (0, 8.75): only red
    EXPECT_TRUE(Near(p.GetPixel(80, 20), kWhite));                   // (7.5, 7.5): the decor area is white
    EXPECT_TRUE(Near(p.GetPixel(50, 50), LevelPicture::kLineColor)); // the line over both
}

} // namespace
