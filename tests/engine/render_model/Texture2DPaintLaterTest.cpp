#include "engine/render/Texture2D.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using eng::Color;
using eng::Texture2D;

namespace {

// A diagonal red line over a clear ground: every pixel's value depends on the paint.
void Paint(Texture2D& t) {
    t.Fill(Color::Clear());
    for (int i = 0; i < t.Width() && i < t.Height(); ++i) t.SetPixel(i, i, Color{1.0f, 0.0f, 0.0f, 1.0f});
}

std::vector<uint8_t> PaintedAtOnce(int w, int h) {
    Texture2D t(w, h);
    Paint(t);
    return t.Pixels();
}

} // namespace

// Whatever touches the pixels first, the paint runs once before it, on the white a new texture holds, and the
// pixels are those painted at once; a change made through the accessor lands on the painted pixels.
TEST(Texture2DPaintLater, ThePaintRunsOnceBeforeThePixelsAreFirstUsed) {
    struct Case {
        const char* name;
        std::function<void(Texture2D&)> use;
        std::function<void(std::vector<uint8_t>&)> expectedChange;
    };
    const std::vector<Case> cases = {
        {"const pixels", [](Texture2D& t) { (void)static_cast<const Texture2D&>(t).Pixels(); }, nullptr},
        {"pixels", [](Texture2D& t) { t.Pixels()[0] = 7; }, [](std::vector<uint8_t>& p) { p[0] = 7; }},
        {"get pixel", [](Texture2D& t) { EXPECT_EQ(t.GetPixel(1, 1).r, 1.0f); }, nullptr},
        {"set pixel", [](Texture2D& t) { t.SetPixel(2, 0, Color::White()); },
         [](std::vector<uint8_t>& p) { std::fill(p.begin() + 8, p.begin() + 12, uint8_t{255}); }},
        {"fill", [](Texture2D& t) { t.Fill(Color::Black()); },
         [](std::vector<uint8_t>& p) {
             for (size_t i = 0; i < p.size(); ++i) p[i] = i % 4 == 3 ? 255 : 0;
         }},
        {"paint", [](Texture2D& t) { t.Paint(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        const auto t = Texture2D::PaintedLater(5, 3, [&runs](Texture2D& tex) {
            ++runs;
            // Painted on the white of a new texture, as one made at once.
            EXPECT_EQ(tex.Pixels().size(), 5u * 3u * 4u);
            EXPECT_EQ(tex.GetPixel(4, 2).r, 1.0f);
            Paint(tex);
        });
        EXPECT_EQ(t->Width(), 5);
        EXPECT_EQ(t->Height(), 3);
        EXPECT_TRUE(t->PaintPending());
        EXPECT_EQ(runs, 0);
        c.use(*t);
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(t->PaintPending());
        std::vector<uint8_t> expected = PaintedAtOnce(5, 3);
        if (c.expectedChange) c.expectedChange(expected);
        EXPECT_EQ(t->Pixels(), expected);
        t->Paint();
        (void)t->GetPixel(0, 0);
        EXPECT_EQ(runs, 1);
    }
}

// A texture waiting for its paint counts as changed, so a backend that uploaded an older state uploads again.
TEST(Texture2DPaintLater, AWaitingPaintCountsAsAChange) {
    Texture2D t(2, 2);
    const auto before = t.Version();
    t.PaintLater(Paint);
    EXPECT_NE(t.Version(), before);
    EXPECT_EQ(t.GetPixel(0, 0).r, 1.0f);
    EXPECT_EQ(t.GetPixel(1, 0).a, 0.0f);
}

// Every byte of every pixel, whatever the size (odd, one pixel, not a power of two), and nothing from before.
TEST(Texture2DFill, EveryPixelTakesTheColourAtEverySize) {
    const Color c{0.2f, 0.4f, 0.6f, 0.8f};
    const uint8_t expected[4] = {51, 102, 153, 204};
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {5, 3}, {17, 9}, {64, 64}, {1, 301}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Texture2D t(w, h);
        t.SetPixel(w - 1, h - 1, Color::Black());
        t.Fill(c);
        const std::vector<uint8_t>& p = t.Pixels();
        ASSERT_EQ(p.size(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        size_t wrong = 0;
        for (size_t i = 0; i < p.size(); ++i) wrong += p[i] != expected[i % 4] ? 1u : 0u;
        EXPECT_EQ(wrong, 0u);
    }
}
