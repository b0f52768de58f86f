/*
 * Builds praise sprites on the CPU from a coverage mask. Word fills the mask with glyphs copied
 * from the font's atlas, while StarBadge fills it with a painted star; both pass it to Compose,
 * which derives the rim, edge and shadow from each pixel's distance to the ink. The mask and the
 * finished texture have the same size, so the room for those effects must already be in the mask
 * as a margin. Create picks between words and stars.
 */
#include "presentation/PraiseWordSprites.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"
#include "presentation/ProceduralArt.h"
#include <algorithm>
#include <cmath>
#include <vector>

using eng::Color;
using eng::Vec2;

namespace {

// A coverage image, rows bottom-up.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask(int w_, int h_) : w(w_), h(h_), v(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0.0f) {}
    // Does no bounds check, unlike Get, so callers must clip first.
    float& At(int x, int y) { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
    float Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
};

// Distance, in pixels, from each pixel to the nearest mostly covered one
// (two-pass chamfer with 1 and sqrt 2 steps).
std::vector<float> DistanceToInk(const Mask& m) {
    // With no ink at all the distances stay at kFar, far beyond any sensible rim, so nothing gets
    // painted.
    constexpr float kFar = 1e6f, kDiag = 1.41421356f;
    std::vector<float> d(m.v.size(), kFar);
    auto at = [&](int x, int y) -> float& {
        return d[static_cast<size_t>(y) * static_cast<size_t>(m.w) + static_cast<size_t>(x)];
    };
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.Get(x, y) >= 0.5f) at(x, y) = 0.0f;
    // The first pass carries distances up and to the right, the second back down and to the left.
    // Each looks only at neighbours its own loop order has already settled, so the loop directions
    // and the neighbours must change together. A pixel 3 across and 1 up from the ink gets 1.41 +
    // 2 = 3.41, a little over the true 3.16.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float& c = at(x, y);
            if (x > 0) c = std::min(c, at(x - 1, y) + 1.0f);
            if (y > 0) c = std::min(c, at(x, y - 1) + 1.0f);
            if (x > 0 && y > 0) c = std::min(c, at(x - 1, y - 1) + kDiag);
            if (x + 1 < m.w && y > 0) c = std::min(c, at(x + 1, y - 1) + kDiag);
        }
    for (int y = m.h - 1; y >= 0; --y)
        for (int x = m.w - 1; x >= 0; --x) {
            float& c = at(x, y);
            if (x + 1 < m.w) c = std::min(c, at(x + 1, y) + 1.0f);
            if (y + 1 < m.h) c = std::min(c, at(x, y + 1) + 1.0f);
            if (x + 1 < m.w && y + 1 < m.h) c = std::min(c, at(x + 1, y + 1) + kDiag);
            if (x > 0 && y + 1 < m.h) c = std::min(c, at(x - 1, y + 1) + kDiag);
        }
    return d;
}

// Paints c with the coverage over d (straight alpha), as ProceduralArt::Blend does.
void Over(Color& d, Color c, float coverage) {
    const float sa = eng::Mathf::Clamp01(c.a * coverage);
    // Leaving here also keeps outA above zero for the division below. Over a clear pixel the mix
    // returns the source colour unchanged, so soft borders are not darkened by the clear colour.
    if (sa <= 0.0f) return;
    const float outA = sa + d.a * (1.0f - sa);
    auto mix = [&](float s, float dst) { return (s * sa + dst * d.a * (1.0f - sa)) / outA; };
    d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), outA};
}

// Coverage of the ink grown by radius, with a ramp one pixel wide: for radius 9 it is full up to
// distance 8.5, half at 9 and gone at 9.5. Taking the larger value keeps faint glyph pixels that
// count as outside the ink in the distance map.
float Ring(float distance, float radius, float coverage) {
    return std::max(coverage, eng::Mathf::Clamp01(radius + 0.5f - distance));
}

std::shared_ptr<eng::Sprite> MakeSprite(std::shared_ptr<eng::Texture2D> tex, float worldHeight,
                                        const std::string& name) {
    tex->name = name;
    tex->Apply();
    // The whole texture, margins included, becomes worldHeight tall, so the letters come out
    // somewhat smaller. A texture 180 pixels high at 9 units gives 20 pixels per unit.
    const float ppu = static_cast<float>(tex->Height()) / std::max(worldHeight, 0.01f);
    auto s = std::make_shared<eng::Sprite>(
        tex, eng::Rect{0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())}, Vec2{0.5f, 0.5f},
        ppu);
    s->name = name;
    return s;
}

// Paints shadow, edge, rim and gradient fill from the ink mask.
std::shared_ptr<eng::Texture2D> Compose(const Mask& ink, const PraiseWordSprites::Style& st, size_t fillIndex) {
    const std::vector<float> dist = DistanceToInk(ink);
    // The index wraps around: with four pairs, index 4 takes the first pair again. An empty list
    // falls back to plain white.
    const PraiseWordSprites::Fill fill = st.fills.empty() ? PraiseWordSprites::Fill{Color::White(), Color::White()}
                                                          : st.fills[fillIndex % st.fills.size()];
    auto tex = std::make_shared<eng::Texture2D>(ink.w, ink.h);
    tex->Fill(Color::Clear());
    const int so = static_cast<int>(std::lround(st.shadowOffset));
    const float outer = st.rim + st.edge;
    // Ink rows span the glyphs' height; the gradient runs over the inked rows.
    int inkLo = ink.h, inkHi = 0;
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x)
            if (ink.Get(x, y) > 0.0f) {
                inkLo = std::min(inkLo, y);
                inkHi = std::max(inkHi, y);
            }
    // At least 1, so a single inked row does not divide by zero and simply takes the bottom
    // colour. It also covers an empty mask, where inkHi stays below inkLo.
    const float span = std::max(1, inkHi - inkLo);
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(ink.w) + static_cast<size_t>(x);
            Color out = Color::Clear();
            // Looks up and to the left for the ink that casts the shadow here, which moves the
            // shadow down and right. With an offset of 6, pixel (20, 20) takes its shadow from
            // (14, 26).
            const int sx = x - so, sy = y + so;
            if (sx >= 0 && sy < ink.h) {
                const size_t j = static_cast<size_t>(sy) * static_cast<size_t>(ink.w) + static_cast<size_t>(sx);
                Over(out, st.shadowColor, Ring(dist[j], outer, ink.v[j]));
            }
            // Each layer covers the middle of the one before, so the order decides what remains
            // visible: with rim 9 and edge 3, the edge shows only between about 9 and 12 pixels
            // from the ink. The fill uses the bare glyph coverage and lets the rim show through
            // its soft borders.
            Over(out, st.edgeColor, Ring(dist[i], outer, ink.v[i]));
            Over(out, st.rimColor, Ring(dist[i], st.rim, ink.v[i]));
            const float t = eng::Mathf::Clamp01((static_cast<float>(y - inkLo)) / span);
            Over(out, Color::Lerp(fill.bottom, fill.top, t), ink.v[i]);
            if (out.a > 0.0f) tex->SetPixel(x, y, out);
        }
    return tex;
}

} // namespace

std::vector<std::string> PraiseWordSprites::DefaultWords() {
    return {"Cool!", "Great!", "Awesome!", "Nice!", "Perfect!", "Wonderful!"};
}

std::shared_ptr<eng::Sprite> PraiseWordSprites::Word(const std::string& word, eng::Font& font, const Style& st,
                                                     size_t fillIndex) {
    // Everything below uses the clamped size, so the measured width and the glyph bitmaps agree.
    const int px = std::clamp(st.pixelSize, 8, eng::Font::kMaxPixelSize);
    const float size = static_cast<float>(px);
    // Room on every side for the rim, the edge and the shadow, plus 2 spare pixels: 9 + 3 + 6 + 2
    // = 20 by default.
    const int margin = static_cast<int>(std::ceil(st.rim + st.edge + std::fabs(st.shadowOffset))) + 2;
    const int width = static_cast<int>(std::ceil(font.MeasureWidth(word, size))) + 2 * margin;
    const float ascent = font.Ascent() * size, descent = font.Descent() * size;
    // Taken from the font's metrics and not from the word, so words made with one font and style
    // share a height and thus a letter scale.
    const int height = static_cast<int>(std::ceil(ascent - descent)) + 2 * margin;
    Mask ink(std::max(width, 1), std::max(height, 1));
    // Descent is negative below the baseline, so subtracting it lifts the baseline. For instance,
    // a descent of -27.5 pixels with a margin of 20 puts it at 47.5.
    const float baseline = static_cast<float>(margin) - descent;
    float pen = static_cast<float>(margin);
    uint32_t previous = 0;
    // The loop has no step of its own; NextCodepoint moves i past the character it reads.
    for (size_t i = 0; i < word.size();) {
        const uint32_t cp = eng::Font::NextCodepoint(word, i);
        if (previous) pen += font.Kerning(previous, cp) * size;
        previous = cp;
        const eng::Font::Glyph* g = font.GetGlyph(cp, px);
        // A missing or invisible glyph, such as a space, draws nothing but still moves the pen on
        // below.
        if (g && g->visible) {
            // Read the glyph out of the atlas at once: a later glyph may replace the atlas.
            const eng::Texture2D& atlas = *font.Atlas();
            // Turns the glyph's texture coordinates back into whole atlas pixels. The glyph was
            // requested at px, so it is copied one to one without scaling.
            const int ax = static_cast<int>(std::lround(g->uvMin.x * static_cast<float>(atlas.Width())));
            const int ay = static_cast<int>(std::lround(g->uvMin.y * static_cast<float>(atlas.Height())));
            const int gw = static_cast<int>(std::lround(g->x1 - g->x0)),
                      gh = static_cast<int>(std::lround(g->y1 - g->y0));
            const int ox = static_cast<int>(std::lround(pen + g->x0)),
                      oy = static_cast<int>(std::lround(baseline + g->y0));
            const std::vector<uint8_t>& pixels = atlas.Pixels();
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    const int tx = ox + x, ty = oy + y;
                    if (tx < 0 || ty < 0 || tx >= ink.w || ty >= ink.h) continue;
                    const size_t k = (static_cast<size_t>(ay + y) * static_cast<size_t>(atlas.Width()) +
                                      static_cast<size_t>(ax + x)) *
                                     4u;
                    // Keeps the stronger coverage, because kerned glyph boxes can overlap and the
                    // empty corner of one would otherwise erase part of its neighbour. The first
                    // of the four bytes per pixel serves as the coverage.
                    ink.At(tx, ty) = std::max(ink.At(tx, ty), pixels[k] / 255.0f);
                }
        }
        pen += font.Advance(cp) * size;
    }
    return MakeSprite(Compose(ink, st, fillIndex), st.worldHeight, word);
}

std::shared_ptr<eng::Sprite> PraiseWordSprites::StarBadge(const Style& st, size_t fillIndex) {
    // Sizes the star like a glyph, within its own limits, and adds the same margin as Word: 110
    // pixels give a texture 150 by 150.
    const int n = std::clamp(st.pixelSize, 16, 256);
    const int margin = static_cast<int>(std::ceil(st.rim + st.edge + std::fabs(st.shadowOffset))) + 2;
    auto tmp = std::make_shared<eng::Texture2D>(n + 2 * margin, n + 2 * margin);
    tmp->Fill(Color::Clear());
    std::vector<Vec2> star;
    const Vec2 c{tmp->Width() * 0.5f, tmp->Height() * 0.5f};
    // Ten corners, 36 degrees apart, alternate between the outer and inner radius, starting
    // straight up. At 110 pixels the radii are 55 and 24.2.
    for (int k = 0; k < 10; ++k) {
        const float a = eng::Mathf::PI * 0.5f + static_cast<float>(k) * eng::Mathf::PI / 5.0f;
        const float r = (k % 2 == 0 ? 0.5f : 0.22f) * static_cast<float>(n);
        star.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    ProceduralArt::FillPolygon(*tmp, star, Color::White());
    Mask ink(tmp->Width(), tmp->Height());
    // White was painted over a clear texture, so its alpha is exactly the star's antialiased
    // coverage.
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x) ink.At(x, y) = tmp->GetPixel(x, y).a;
    return MakeSprite(Compose(ink, st, fillIndex), st.worldHeight, "Star");
}

std::vector<std::shared_ptr<eng::Sprite>>
PraiseWordSprites::Create(const std::vector<std::string>& words, const Style& style, std::shared_ptr<eng::Font> font) {
    if (!font) font = eng::Font::Load(eng::Font::DefaultPath());
    std::vector<std::shared_ptr<eng::Sprite>> out;
    // An empty word list still yields one sprite, a star, so callers never get an empty vector.
    const size_t count = std::max<size_t>(words.size(), 1);
    if (!font) eng::Log::Error("PraiseWordSprites: no font; praise words are shown as stars");
    for (size_t i = 0; i < count; ++i) {
        // The position in the list is also the fill index, so neighbouring sprites take successive
        // colour pairs.
        if (font && i < words.size()) out.push_back(Word(words[i], *font, style, i));
        else out.push_back(StarBadge(style, i));
    }
    return out;
}
