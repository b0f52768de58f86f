/*
 * Draws square textures texel by texel: a dot with a crisp edge, a brush with a soft rim and a
 * tile of diagonal stripes. The shape is in the alpha alone; the colour is the same across the
 * image, so filtering at an edge brings in no other tint. Make raises the side to at least 2,
 * which is why the loops take it from the texture and not from the argument.
 */
#include "engine/render/ProceduralTextures.h"
#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Rises from 0 at e0 to 1 at e1, level at both ends: a quarter of the way gives 0.0625 * 2.5 =
// 0.15625.
float Smooth(float e0, float e1, float x) {
    // Equal edges would divide by zero; they give a hard step instead, as SoftBrush needs at
    // hardness 1.
    if (e1 <= e0) return x < e0 ? 0.0f : 1.0f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Distance of texel (x, y)'s centre from the square's centre, in radii.
float RadiusAt(int x, int y, int size) {
    const float half = static_cast<float>(size) * 0.5f;
    const float dx = (static_cast<float>(x) + 0.5f - half) / half;
    const float dy = (static_cast<float>(y) + 0.5f - half) / half;
    return std::sqrt(dx * dx + dy * dy);
}

std::shared_ptr<Texture2D> Make(int size, const char* name) {
    size = std::max(size, 2);
    auto t = std::make_shared<Texture2D>(size, size);
    t->name = name;
    return t;
}

} // namespace

std::shared_ptr<Texture2D> ProceduralTextures::RoundDot(int size) {
    auto t = Make(size, "RoundDot");
    const int n = t->Width();
    const float half = static_cast<float>(n) * 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The distance to the rim in texels, plus a half, so the fade is one texel wide and
            // alpha is 0.5 on the rim itself.
            const float alpha = std::clamp((1.0f - RadiusAt(x, y, n)) * half + 0.5f, 0.0f, 1.0f);
            t->SetPixel(x, y, Color{1.0f, 1.0f, 1.0f, alpha});
        }
    return t;
}

std::shared_ptr<Texture2D> ProceduralTextures::SoftBrush(int size, float hardness) {
    auto t = Make(size, "SoftBrush");
    const int n = t->Width();
    hardness = std::clamp(hardness, 0.0f, 1.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Solid out to hardness, clear from radius 1: with hardness 0.5, a radius of 0.75
            // gives alpha 0.5.
            const float alpha = 1.0f - Smooth(hardness, 1.0f, RadiusAt(x, y, n));
            t->SetPixel(x, y, Color{1.0f, 1.0f, 1.0f, alpha});
        }
    return t;
}

std::shared_ptr<Texture2D> ProceduralTextures::PatternTile(int size, int stripes, Color stripe) {
    auto t = Make(size, "PatternTile");
    const int n = t->Width();
    // At most n / 2 stripes keeps the period at 2 texels or more. The loop then lowers the count
    // until it divides n, ending at 1 at the latest: n = 64 with 5 stripes becomes 4, a period of
    // 16.
    stripes = std::clamp(stripes, 1, n / 2);
    while (n % stripes != 0) --stripes;
    // Stripes run along x + y = const; with a period dividing the tile both ways the edges meet.
    const float period = static_cast<float>(n) / static_cast<float>(stripes);
    const float halfWidth = period * 0.2f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The 1 is the two half-texel offsets of the centre, one from x and one from y.
            const float s = std::fmod(static_cast<float>(x + y) + 1.0f, period);
            const float d = std::fabs(s - period * 0.5f); // distance from the stripe's middle
            // With a period of 16, halfWidth is 3.2: d = 0 is full, d = 3 gives 0.7 and d = 4
            // gives 0.
            const float coverage = std::clamp(halfWidth - d + 0.5f, 0.0f, 1.0f);
            t->SetPixel(x, y, Color{stripe.r, stripe.g, stripe.b, stripe.a * coverage});
        }
    t->wrapMode = WrapMode::Repeat;
    return t;
}

} // namespace eng
