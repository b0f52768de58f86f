#include "presentation/ProceduralArt.h"
#include "engine/render/Texture2D.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using eng::Color;
using eng::Vec2;

namespace {

constexpr int kSamples = 4;

// What Blend gives for full, opaque cover: the colour's own bytes, worked out
// at the first such pixel and copied to the rest.
struct OpaqueCover {
    uint8_t bytes[4] = {};
    bool known = false;
    void Put(eng::Texture2D& tex, int x, int y, Color color) {
        uint8_t* at = tex.Pixels().data() +
                      (static_cast<size_t>(y) * static_cast<size_t>(tex.Width()) + static_cast<size_t>(x)) * 4u;
        if (known) {
            std::memcpy(at, bytes, 4);
        } else {
            tex.SetPixel(x, y, color);
            std::memcpy(bytes, at, 4);
            known = true;
        }
    }
};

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
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)));
    const int x1 = std::min(tex.Width() - 1, static_cast<int>(std::ceil(hi.x)));
    const int y1 = std::min(tex.Height() - 1, static_cast<int>(std::ceil(hi.y)));
    if (x1 < x0 || y1 < y0) return;
    // A scanline fill with exactly the per-sample test's coverage: each
    // subsample row's edge crossings are worked out with the same expression
    // and sorted, and a sample is inside when an odd number of them lie
    // strictly to its right. Sample x positions only grow along a row, so one
    // cursor walks the crossings.
    std::vector<float> crossings;
    crossings.reserve(points.size());
    std::vector<int> hits(static_cast<size_t>(x1 - x0 + 1));
    OpaqueCover full;
    for (int y = y0; y <= y1; ++y) {
        std::fill(hits.begin(), hits.end(), 0);
        for (int sy = 0; sy < kSamples; ++sy) {
            const float py = y + (sy + 0.5f) / kSamples;
            crossings.clear();
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const Vec2 a = points[i], b = points[j];
                if ((a.y > py) == (b.y > py)) continue;
                const float cx = (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x;
                // A comparison with NaN is false: such a crossing never counts.
                if (!std::isnan(cx)) crossings.push_back(cx);
            }
            if (crossings.empty()) continue;
            std::sort(crossings.begin(), crossings.end());
            size_t passed = 0; // crossings at or left of the sample
            for (int x = x0; x <= x1; ++x) {
                // Pixels whose last sample lies left of the next crossing have
                // no crossing within: all their samples agree. x + 0.875 is
                // exact in float, so they are the x below next - 0.875.
                const int inside = static_cast<int>((crossings.size() - passed) & 1u);
                const int runEnd =
                    passed == crossings.size()
                        ? x1 + 1
                        : static_cast<int>(std::clamp(
                              std::ceil(static_cast<double>(crossings[passed]) - (kSamples - 0.5) / kSamples),
                              static_cast<double>(x), static_cast<double>(x1 + 1)));
                if (inside)
                    for (int r = x; r < runEnd; ++r) hits[static_cast<size_t>(r - x0)] += kSamples;
                x = runEnd;
                if (x > x1) break;
                int& h = hits[static_cast<size_t>(x - x0)];
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float px = x + (sx + 0.5f) / kSamples;
                    while (passed < crossings.size() && !(px < crossings[passed])) ++passed;
                    h += static_cast<int>((crossings.size() - passed) & 1u);
                }
            }
        }
        for (int x = x0; x <= x1; ++x) {
            const int h = hits[static_cast<size_t>(x - x0)];
            if (h == kSamples * kSamples && color.a >= 1.0f) {
                full.Put(tex, x, y, color);
            } else if (h) {
                Blend(tex, x, y, color, static_cast<float>(h) / (kSamples * kSamples));
            }
        }
    }
}

void ProceduralArt::FillCircle(eng::Texture2D& tex, Vec2 centre, float radius, Color color) {
    const float r2 = radius * radius;
    auto inside = [centre, r2](Vec2 p) { return (p - centre).SqrMagnitude() <= r2; };
    const Vec2 lo = centre - Vec2{radius, radius}, hi = centre + Vec2{radius, radius};
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)));
    const int x1 = std::min(tex.Width() - 1, static_cast<int>(std::ceil(hi.x)));
    const int y1 = std::min(tex.Height() - 1, static_cast<int>(std::ceil(hi.y)));
    // The samples lie within 0.375 * sqrt(2) of the pixel's centre. Pixels
    // clear of the rim by far more than the float test's rounding take all
    // their samples' answer at once; the rest are sampled as before.
    const double r = radius, sure = 0.531 + 1e-4 * std::fabs(r) + 1e-3;
    OpaqueCover full;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
            const double d = std::sqrt(dx * dx + dy * dy);
            int hits = 0;
            if (d + sure < r) {
                hits = kSamples * kSamples;
            } else if (!(d - sure > r)) {
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += inside(Vec2{x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples});
            }
            if (hits == kSamples * kSamples && color.a >= 1.0f) {
                full.Put(tex, x, y, color);
            } else if (hits) {
                Blend(tex, x, y, color, static_cast<float>(hits) / (kSamples * kSamples));
            }
        }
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
