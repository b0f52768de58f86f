/*
 * Checks ProceduralArt's polygon fill, circle fill and blend on small textures held in memory. Two
 * tests run a table of shapes through the real fill and through a slow reference that tests 16
 * points in each pixel, then demand identical pixels. The references paint through
 * ProceduralArt::Blend themselves, so a fault in Blend may show on both sides and cancel out; the
 * later tests guard against that by checking chosen pixels and a total area against numbers worked
 * out by hand.
 */
#include "engine/render/Texture2D.h"
#include "presentation/ProceduralArt.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace eng;

namespace {

// The fill as it was first written: the even-odd test over every edge for each
// of the 4 x 4 samples of every pixel in the bounds. The scanline fill must
// give exactly its coverage.
void ReferenceFill(Texture2D& tex, std::span<const Vec2> poly, Color color) {
    if (poly.size() < 3) return;
    Vec2 lo = poly[0], hi = poly[0];
    for (const Vec2& p : poly) {
        // The running bound comes first in min and max, so a NaN coordinate after the first point
        // compares false and leaves the bounds as they were.
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    auto inside = [poly](Vec2 p) {
        bool in = false;
        // j trails i by one and starts at the last point, which closes the outline without
        // repeating its first point.
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const Vec2 a = poly[i], b = poly[j];
            // The strict tests settle ties: a sample exactly on a left or lower edge is inside,
            // one on a right or upper edge is outside. A horizontal edge fails the first test, so
            // the division never sees b.y equal to a.y. An edge with a NaN x never flips the
            // result.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)));
    const int x1 = std::min(tex.Width() - 1, static_cast<int>(std::ceil(hi.x)));
    // Rounding outwards may add a row or column that scores no hits, but never loses a sample. A
    // shape wholly past the texture gives a start above its end, so the loops do not run.
    const int y1 = std::min(tex.Height() - 1, static_cast<int>(std::ceil(hi.y)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            // Samples sit at the centres of a 4 x 4 grid, at .125, .375, .625 and .875 of the
            // pixel.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(Vec2{x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4});
            if (hits) ProceduralArt::Blend(tex, x, y, color, static_cast<float>(hits) / 16.0f);
        }
}

std::vector<Vec2> RoundedRectOutline(float w, float h, float radius) {
    std::vector<Vec2> outline;
    // The centres go in the order of the angle, so arc c sweeps the quarter turn that starts at c
    // times 90 degrees, and the jump from one arc to the next draws the straight side.
    const Vec2 centres[4] = {{w - radius, h - radius}, {radius, h - radius}, {radius, radius}, {w - radius, radius}};
    // Both ends of each arc are included, 13 points a corner and 52 in all. When the height is
    // twice the radius, the arcs on the left and right sides meet in (nearly) repeated points.
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= 12; ++s) {
            const float a = (static_cast<float>(c) + static_cast<float>(s) / 12) * std::numbers::pi_v<float> * 0.5f;
            outline.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    return outline;
}

std::vector<Vec2> Star(Vec2 centre, float outer, float inner, int tips) {
    std::vector<Vec2> points;
    for (int i = 0; i < 2 * tips; ++i) {
        // The first tip points to +y and each step turns by pi / tips, 36 degrees for five tips,
        // with outer and inner points alternating.
        const float a = std::numbers::pi_v<float> * (0.5f + static_cast<float>(i) / static_cast<float>(tips));
        points.push_back(centre + Vec2{std::cos(a), std::sin(a)} * (i % 2 == 0 ? outer : inner));
    }
    return points;
}

TEST(ProceduralArtTest, ScanlineFillCoversExactlyAsThePerSampleTest) {
    const float nan = std::nanf("");
    struct Case {
        std::string name;
        std::vector<Vec2> points;
        Color color;
    };
    const std::vector<Case> cases = {
        {"rounded rect (button art)", RoundedRectOutline(60, 26, 12.5f), Color::White()},
        {"rounded rect, radius half the height", RoundedRectOutline(41, 17, 8.5f), {0.2f, 0.6f, 1, 0.8f}},
        {"five-point star", Star({20, 18.2f}, 19, 9, 5), Color::White()},
        {"pentagram crossing itself", {{20, 38}, {31, 4}, {2, 25}, {38, 25}, {9, 4}}, {1, 0, 0, 1}},
        {"bow tie", {{2, 2}, {38, 30}, {38, 2}, {2, 30}}, {0, 1, 0, 0.5f}},
        {"check mark", {{10, 21}, {14, 24}, {18, 20}, {27, 30}, {30, 26}, {18, 14}}, Color::White()},
        {"U with edges on sample rows and columns",
         {{0, 0}, {10, 0}, {10, 10}, {7.125f, 10}, {7.125f, 3.375f}, {3.625f, 3.375f}, {3.625f, 10}, {0, 10}},
         Color::White()},
        {"vertices exactly on samples", {{4.125f, 4.125f}, {30.875f, 4.125f}, {17.5f, 30.625f}}, {0, 0, 1, 1}},
        {"sliver thinner than a sample", {{1, 5}, {39, 5.1f}, {39, 5.15f}}, Color::White()},
        {"partly outside the texture", {{-10, -6}, {25, 3}, {50, 45}, {12, 60}}, {1, 1, 0, 1}},
        {"wholly outside", {{50, 50}, {60, 50}, {55, 58}}, Color::White()},
        {"collinear", {{1, 1}, {20, 20}, {39, 39}}, Color::White()},
        {"repeated points and a zero-length edge", {{5, 5}, {5, 5}, {30, 8}, {30, 8}, {22, 33}}, Color::White()},
        {"a non-finite point", {{5, 5}, {30, 8}, {nan, 20}, {22, 33}}, Color::White()},
    };
    // The sliver shows how fine the cases get: only the sample row at y 5.125 can meet it, from x
    // of about 32.7 to 39, so no pixel there gets more than 4 of 16 hits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D got(40, 40), want(40, 40);
        // Paint over a patterned background so the blend is compared too.
        for (Texture2D* t : {&got, &want})
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    t->SetPixel(x, y, (x + y) % 3 ? Color::Clear() : Color{0.3f, 0.1f, 0.9f, 0.6f});
        ProceduralArt::FillPolygon(got, c.points, c.color);
        ReferenceFill(want, c.points, c.color);
        // Exact equality is meant: a single sample judged differently shifts a pixel's coverage by
        // 1/16.
        EXPECT_EQ(got.Pixels(), want.Pixels());
    }
    // The table is not empty of coverage: most shapes paint something.
    Texture2D tex(40, 40);
    // Two fills that both painted nothing would also compare equal, so one pixel deep inside the
    // first shape must come out opaque.
    tex.Fill(Color::Clear());
    ProceduralArt::FillPolygon(tex, cases[0].points, Color::White());
    EXPECT_FLOAT_EQ(tex.GetPixel(30, 13).a, 1.0f);
}

// The circle as it was first written: the distance test for each of the
// 4 x 4 samples of every pixel in the bounds.
void ReferenceCircle(Texture2D& tex, Vec2 centre, float radius, Color color) {
    // Squaring drops the sign, so a negative radius is stopped by the bounds alone: centre 30 with
    // radius -10 runs from 40 to 20, which is empty.
    const float r2 = radius * radius;
    const int x0 = std::max(0, static_cast<int>(std::floor(centre.x - radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(centre.y - radius)));
    const int x1 = std::min(tex.Width() - 1, static_cast<int>(std::ceil(centre.x + radius)));
    const int y1 = std::min(tex.Height() - 1, static_cast<int>(std::ceil(centre.y + radius)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += (Vec2{x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4} - centre).SqrMagnitude() <= r2;
            if (hits) ProceduralArt::Blend(tex, x, y, color, static_cast<float>(hits) / 16.0f);
        }
}

TEST(ProceduralArtTest, CircleCoversExactlyAsThePerSampleTest) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Vec2 centre;
        float radius;
        Color color;
    };
    const Case cases[] = {
        {"disc art, centred on a pixel corner", {32, 32}, 31.5f, Color::White()},
        {"centred on a pixel centre", {20.5f, 20.5f}, 17, {0.2f, 0.6f, 1, 1}},
        {"rim through sample points", {20.125f, 20.375f}, 12.25f, Color::White()},
        {"see-through colour", {30, 28}, 22.7f, {1, 0, 0, 0.5f}},
        {"smaller than a pixel", {10.3f, 10.6f}, 0.4f, Color::White()},
        {"radius 0", {10, 10}, 0, Color::White()},
        {"partly outside the texture", {-5, 60}, 30, {1, 1, 0, 1}},
        {"wholly outside", {200, 10}, 5, Color::White()},
        {"far from the origin, rim inside", {-1000, 30}, 1030.3f, Color::White()},
        {"negative radius", {30, 30}, -10, Color::White()},
        {"a non-finite radius", {30, 30}, nan, Color::White()},
    };
    // In the rim case the sample at (32.375, 20.375) lies exactly 12.25 from the centre and
    // counts, as the test is <=. In the far case the squares are near 1.06 million, where floats
    // step by 0.125, so both sides must round alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D got(64, 64), want(64, 64);
        for (Texture2D* t : {&got, &want})
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    t->SetPixel(x, y, (x + 2 * y) % 5 ? Color::Clear() : Color{0.3f, 0.1f, 0.9f, 0.6f});
        ProceduralArt::FillCircle(got, c.centre, c.radius, c.color);
        ReferenceCircle(want, c.centre, c.radius, c.color);
        EXPECT_EQ(got.Pixels(), want.Pixels());
    }
}

TEST(ProceduralArtTest, PolygonCoversItsInsideWithSoftEdges) {
    Texture2D tex(8, 8);
    tex.Fill(Color::Clear());
    // A square from x 2 to 6, y 2 to 5.5: the top row of pixels is half covered.
    const Vec2 square[] = {{2, 2}, {6, 2}, {6, 5.5f}, {2, 5.5f}};
    ProceduralArt::FillPolygon(tex, square, {1, 0, 0, 1});
    EXPECT_FLOAT_EQ(tex.GetPixel(3, 3).a, 1.0f);
    EXPECT_FLOAT_EQ(tex.GetPixel(3, 3).r, 1.0f);
    // Sample rows 5.125 and 5.375 lie below the edge at 5.5 and the other two above it: 8 of 16
    // hits.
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
    // Going right from here crosses the edges at x 7 and 10, an even count, so the pixel is
    // outside; from (1, 8) it crosses 3, 7 and 10 and is inside.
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
    // Green must stay at 1, not 0.25: the clear pixel's black has no weight in the mix.
    EXPECT_NEAR(tex.GetPixel(1, 1).g, 1.0f, 0.01f);
    EXPECT_NEAR(tex.GetPixel(1, 1).a, 0.25f, 0.01f);
    // Outside the texture: nothing.
    ProceduralArt::Blend(tex, 5, -1, Color::White(), 1.0f);
}

TEST(ProceduralArtTest, CircleCoversItsArea) {
    Texture2D tex(32, 32);
    tex.Fill(Color::Clear());
    ProceduralArt::FillCircle(tex, {16, 16}, 10.0f, Color::White());
    // Each pixel's alpha is its covered share, so the sum approximates the circle's area. The
    // circle spans 6 to 26 and is not clipped; the tolerance of 3 is about 1% of 314.
    float covered = 0.0f;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) covered += tex.GetPixel(x, y).a;
    EXPECT_NEAR(covered, 3.14159f * 100.0f, 3.0f);
}

} // namespace
