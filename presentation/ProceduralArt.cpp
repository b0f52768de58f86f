#include "presentation/ProceduralArt.h"
#include "engine/render/Texture2D.h"
#include <algorithm>
#include <cmath>

using eng::Color;
using eng::Vec2;

namespace {

constexpr int kSamples = 4;

bool Inside(std::span<const Vec2> poly, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

template <class Test>
void Cover(eng::Texture2D& tex, Vec2 lo, Vec2 hi, Color color, Test inside) {
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)));
    const int x1 = std::min(tex.Width() - 1, static_cast<int>(std::ceil(hi.x)));
    const int y1 = std::min(tex.Height() - 1, static_cast<int>(std::ceil(hi.y)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(Vec2{x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples});
            if (hits) ProceduralArt::Blend(tex, x, y, color, static_cast<float>(hits) / (kSamples * kSamples));
        }
}

} // namespace

void ProceduralArt::Blend(eng::Texture2D& tex, int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= tex.Width() || y >= tex.Height()) return;
    const Color d = tex.GetPixel(x, y);
    const float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    const float outA = sa + d.a * (1.0f - sa);
    if (outA <= 0.0f) return;
    auto mix = [&](float s, float dst) { return (s * sa + dst * d.a * (1.0f - sa)) / outA; };
    tex.SetPixel(x, y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), outA});
}

void ProceduralArt::FillPolygon(eng::Texture2D& tex, std::span<const Vec2> points, Color color) {
    if (points.size() < 3) return;
    Vec2 lo = points[0], hi = points[0];
    for (const Vec2& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Cover(tex, lo, hi, color, [points](Vec2 p) { return Inside(points, p); });
}

void ProceduralArt::FillCircle(eng::Texture2D& tex, Vec2 centre, float radius, Color color) {
    const float r2 = radius * radius;
    Cover(tex, centre - Vec2{radius, radius}, centre + Vec2{radius, radius}, color,
          [centre, r2](Vec2 p) { return (p - centre).SqrMagnitude() <= r2; });
}

std::shared_ptr<eng::Texture2D> ProceduralArt::WhiteTexture() {
    static std::shared_ptr<eng::Texture2D> tex = [] {
        auto t = std::make_shared<eng::Texture2D>(4, 4);
        t->name = "White";
        t->Fill(Color::White());
        t->Apply();
        return t;
    }();
    return tex;
}
