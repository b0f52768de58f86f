/*
 * A small software canvas that draws filled rings, strokes, textures and text with soft edges and
 * saves the result as PNG. Pixels are floating-point colours with straight (not premultiplied)
 * alpha, row 0 at the top, and pixel x covers x to x + 1 with its centre at x + 0.5. The drawing
 * methods work out how much of a pixel a shape covers and pass that to Blend, which does the
 * compositing and the clipping. Averaging steps premultiply by alpha first and divide it out
 * again.
 */
#include "tools/contactsheet/PictureRaster.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"
#include <algorithm>
#include <cmath>
#include <stb/stb_image_write.h>

using eng::Color;
using eng::Vec2;

namespace {

// Vertical coverage moves in steps of one fifth; more rows give smoother near-horizontal edges at
// a proportional cost in time.
constexpr int kSubRows = 5;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Projects p onto the line and clamps to the ends, which is what gives strokes round caps and
// joints. From (0, 0) to (10, 0), the point (13, 4) projects to t = 1.3, is clamped to 1 and is 5
// away. A segment of zero length measures the distance to its point.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    float t = len2 > 0.0f ? Vec2::Dot(p - a, ab) / len2 : 0.0f;
    t = Clamp01(t);
    return (p - (a + ab * t)).Magnitude();
}

// A shape outside the canvas leaves an inverted box after clamping, so Empty has to be tested
// before W and H are used as sizes.
struct Box {
    int x0, y0, x1, y1; // inclusive-exclusive
    int W() const { return x1 - x0; }
    int H() const { return y1 - y0; }
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Needs at least one point, since the starting values do not fit an int; callers return early on
// empty input.
Box BoundsOf(const std::vector<Vec2>& pts, float pad, int width, int height) {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (Vec2 p : pts) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The extra 1 makes the end exclusive: x from 2.3 to 5.6 with pad 1 gives 1 to 8.
    Box b{static_cast<int>(std::floor(minX - pad)), static_cast<int>(std::floor(minY - pad)),
          static_cast<int>(std::ceil(maxX + pad)) + 1, static_cast<int>(std::ceil(maxY + pad)) + 1};
    b.x0 = std::max(b.x0, 0);
    b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, width);
    b.y1 = std::min(b.y1, height);
    return b;
}

// Even-odd coverage of one ring over box b: exact horizontally, kSubRows
// samples vertically.
void RingCoverage(const std::vector<Vec2>& ring, const Box& b, std::vector<float>& cov) {
    std::vector<float> xs;
    const size_t n = ring.size();
    const float w = 1.0f / kSubRows;
    for (int y = b.y0; y < b.y1; ++y) {
        for (int k = 0; k < kSubRows; ++k) {
            // Samples at the middle of each sub-row: row 10 is sampled at 10.1, 10.3, 10.5, 10.7
            // and 10.9.
            const float sy = static_cast<float>(y) + (static_cast<float>(k) + 0.5f) * w;
            xs.clear();
            for (size_t i = 0; i < n; ++i) {
                const Vec2 p = ring[i], q = ring[(i + 1) % n];
                // Counting an end as above or below with the same <= keeps the number of crossings
                // even when a vertex lies exactly on the sample line. It also skips horizontal
                // edges, so the division below never has a zero divisor.
                if ((p.y <= sy) == (q.y <= sy)) continue;
                xs.push_back(p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y));
            }
            std::sort(xs.begin(), xs.end());
            float* row = cov.data() + static_cast<size_t>(y - b.y0) * static_cast<size_t>(b.W());
            // Sorted crossings pair up as entry and exit. A span from 2.25 to 5.5 adds 0.75 * 0.2
            // to pixel 2, 0.2 to pixels 3 and 4, and 0.5 * 0.2 to pixel 5.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                const float xa = std::max(xs[i], static_cast<float>(b.x0));
                const float xb = std::min(xs[i + 1], static_cast<float>(b.x1));
                if (xb <= xa) continue;
                const int ia = static_cast<int>(std::floor(xa)), ib = static_cast<int>(std::floor(xb));
                // A span inside one pixel adds just its own width; the split below would count too
                // much.
                if (ia == ib) {
                    row[ia - b.x0] += (xb - xa) * w;
                    continue;
                }
                row[ia - b.x0] += (static_cast<float>(ia + 1) - xa) * w;
                for (int x = ia + 1; x < ib; ++x) row[x - b.x0] += w;
                // When xb is the box's right edge, ib is one past the row's end and has nothing to
                // add.
                if (ib < b.x1) row[ib - b.x0] += (xb - static_cast<float>(ib)) * w;
            }
        }
    }
}

} // namespace

// The sizes are widened before multiplying, so a large canvas does not overflow int.
PictureRaster::PictureRaster(int w, int h, Color background)
    : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), background) {}

// Source-over for straight alpha. White with a = 0.25 over opaque black gives 0.25 grey, still
// opaque; red with a = 0.5 over a clear pixel stays pure red with alpha 0.5, because the colour is
// divided by outA.
void PictureRaster::Blend(int x, int y, Color c, float coverage) {
    // Pixels off the canvas are ignored, which lets Blit and DrawText run past the edges without
    // their own clipping.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0.0f) return;
    Color& d = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    const float outA = a + d.a * (1.0f - a);
    if (outA <= 0.0f) return;
    const float keep = d.a * (1.0f - a);
    d.r = (c.r * a + d.r * keep) / outA;
    d.g = (c.g * a + d.g * keep) / outA;
    d.b = (c.b * a + d.b * keep) / outA;
    d.a = outA;
}

// The coverage array is row by row, w values per row, with its first value at canvas pixel (x0,
// y0). The clamp absorbs sums of sub-row weights that round to just over 1.
void PictureRaster::BlendCoverage(const std::vector<float>& coverage, int x0, int y0, int w, int h, Color color) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float c = coverage[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (c > 0.0f) Blend(x0 + x, y0 + y, color, Clamp01(c));
        }
}

void PictureRaster::FillRing(const std::vector<Vec2>& ring, Color color) { FillRings({ring}, color); }

void PictureRaster::FillRings(const std::vector<std::vector<Vec2>>& rings, Color color) {
    std::vector<Vec2> all;
    for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
    if (all.empty()) return;
    // One box around all the rings, so that the same index means the same pixel in total and one.
    const Box b = BoundsOf(all, 1.0f, width, height);
    if (b.Empty()) return;
    const size_t n = static_cast<size_t>(b.W()) * static_cast<size_t>(b.H());
    std::vector<float> total(n, 0.0f), one(n);
    for (const auto& r : rings) {
        // Fewer than three points enclose no area.
        if (r.size() < 3) continue;
        std::fill(one.begin(), one.end(), 0.0f);
        RingCoverage(r, b, one);
        // Overlapping rings of one area fill once, as the mesh does.
        for (size_t i = 0; i < n; ++i) total[i] = std::max(total[i], one[i]);
    }
    // Blended once after merging, so a translucent colour does not darken where rings overlap.
    // Rings covering a pixel by 0.6 and 0.7 give 0.7. A ring inside another adds nothing and cuts
    // no hole.
    BlendCoverage(total, b.x0, b.y0, b.W(), b.H(), color);
}

// Inks each pixel by its distance to the nearest segment. Because only the smallest distance
// counts, joints and self-crossings are blended once, even with a translucent colour.
void PictureRaster::StrokePolyline(const std::vector<Vec2>& pts, float lineWidth, Color color, bool closed) {
    if (pts.empty()) return;
    const float half = lineWidth * 0.5f;
    const Box b = BoundsOf(pts, half + 2.0f, width, height);
    if (b.Empty()) return;
    std::vector<std::pair<Vec2, Vec2>> segs;
    for (size_t i = 0; i + 1 < pts.size(); ++i) segs.emplace_back(pts[i], pts[i + 1]);
    // Two points already have their segment, so closing needs at least three.
    if (closed && pts.size() > 2) segs.emplace_back(pts.back(), pts.front());
    // A single point becomes a segment of zero length and draws as a round dot.
    if (segs.empty()) segs.emplace_back(pts[0], pts[0]);

    // Segments bucketed by cell so each pixel measures only its neighbours.
    constexpr int kCell = 16;
    // Rounds up so that a partial cell at the edge exists: a width of 40 needs 3 cells.
    const int cw = (b.W() + kCell - 1) / kCell, ch = (b.H() + kCell - 1) / kCell;
    std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    // Ink ends at half + 0.5 from a segment, so this reach puts the segment into the cell of every
    // pixel it can colour. Widen it if the falloff below gets wider.
    const float reach = half + 1.0f;
    for (uint32_t i = 0; i < segs.size(); ++i) {
        const Vec2 a = segs[i].first, c = segs[i].second;
        // The segment's box in cell numbers, cut to the grid. One that lies wholly outside can end
        // with its first cell after its last, and the loops then do nothing.
        const int cx0 = std::max(0, static_cast<int>((std::min(a.x, c.x) - reach - static_cast<float>(b.x0)) / kCell));
        const int cy0 = std::max(0, static_cast<int>((std::min(a.y, c.y) - reach - static_cast<float>(b.y0)) / kCell));
        const int cx1 =
            std::min(cw - 1, static_cast<int>((std::max(a.x, c.x) + reach - static_cast<float>(b.x0)) / kCell));
        const int cy1 =
            std::min(ch - 1, static_cast<int>((std::max(a.y, c.y) + reach - static_cast<float>(b.y0)) / kCell));
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                cells[static_cast<size_t>(cy) * static_cast<size_t>(cw) + static_cast<size_t>(cx)].push_back(i);
    }
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const auto& cell = cells[static_cast<size_t>((y - b.y0) / kCell) * static_cast<size_t>(cw) +
                                     static_cast<size_t>((x - b.x0) / kCell)];
            if (cell.empty()) continue;
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float d = 1e30f;
            for (uint32_t i : cell) d = std::min(d, SegmentDistance(p, segs[i].first, segs[i].second));
            // A soft edge one pixel wide: with half = 1, a distance of 0.5 gives full ink, 1 gives
            // 0.5 and 1.5 gives none.
            const float c = Clamp01(half - d + 0.5f);
            if (c > 0.0f) Blend(x, y, color, c);
        }
}

// Walks the canvas pixels and maps each back into the texture, so rotated, skewed or mirrored
// quads leave no holes. The corner at origin is texture position (0, 0), with u along its width
// and v along its height.
void PictureRaster::DrawTexture(const eng::Texture2D& tex, Vec2 origin, Vec2 u, Vec2 v, Color tint) {
    const std::vector<Vec2> corners{origin, origin + u, origin + u + v, origin + v};
    const Box b = BoundsOf(corners, 1.0f, width, height);
    const float det = u.x * v.y - u.y * v.x;
    // A determinant near zero means the edges are parallel or have no length, so there is no area
    // to fill and no inverse.
    if (b.Empty() || std::fabs(det) < 1e-9f) return;
    const int tw = tex.Width(), th = tex.Height();
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Vec2 d = Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f} - origin;
            // Solves d = s * u + t * v. With u = (20, 0), v = (0, -10) and d = (5, -5), det is
            // -200, s is 0.25 and t is 0.5.
            const float s = (d.x * v.y - d.y * v.x) / det;
            const float t = (u.x * d.y - u.y * d.x) / det;
            // Decided by the pixel centre alone, so the quad's border itself is not softened.
            if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) continue;
            // Texel centres lie at half positions: in a texture 4 wide, s = 0.5 gives fx = 1.5, an
            // equal mix of texels 1 and 2.
            const float fx = s * static_cast<float>(tw) - 0.5f, fy = t * static_cast<float>(th) - 0.5f;
            const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
            const float ax = fx - static_cast<float>(ix), ay = fy - static_cast<float>(iy);
            // Bilinear on premultiplied values so transparent texels do not darken edges.
            Color acc{0, 0, 0, 0};
            const int sx[2] = {ix, ix + 1}, sy[2] = {iy, iy + 1};
            const float wx[2] = {1.0f - ax, ax}, wy[2] = {1.0f - ay, ay};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const Color c = tex.GetPixel(sx[i], sy[j]);
                    const float k = wx[i] * wy[j];
                    acc = acc + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a} * k;
                }
            if (acc.a <= 0.0f) continue;
            // Divides the alpha out again, since Blend expects straight colour. The texture's
            // alpha goes in as coverage and the tint's as colour alpha, and Blend multiplies the
            // two.
            const Color straight{acc.r / acc.a * tint.r, acc.g / acc.a * tint.g, acc.b / acc.a * tint.b, tint.a};
            Blend(x, y, straight, acc.a);
        }
}

// The pen is the left end of the baseline in canvas pixels. There is no line breaking: the whole
// string runs on to the right.
void PictureRaster::DrawText(eng::Font& font, const std::string& utf8, Vec2 pen, int size, Color color) {
    float x = pen.x;
    size_t i = 0;
    while (i < utf8.size()) {
        // Moves i past the code point it reads; the loop has no other step.
        const uint32_t cp = eng::Font::NextCodepoint(utf8, i);
        const eng::Font::Glyph* g = font.GetGlyph(cp, size);
        if (g && g->visible) {
            const eng::Texture2D& atlas = *font.Atlas();
            const float gw = g->x1 - g->x0, gh = g->y1 - g->y0;
            // Glyphs are drawn at whole-pixel size and position, with one atlas sample per pixel
            // and no filtering.
            const int pw = static_cast<int>(std::lround(gw)), ph = static_cast<int>(std::lround(gh));
            for (int py = 0; py < ph; ++py)
                for (int px = 0; px < pw; ++px) {
                    // Glyph boxes are y up from the baseline; atlas rows run bottom-up.
                    const float u = g->uvMin.x + (g->uvMax.x - g->uvMin.x) * (static_cast<float>(px) + 0.5f) / gw;
                    const float v = g->uvMin.y + (g->uvMax.y - g->uvMin.y) * (static_cast<float>(py) + 0.5f) / gh;
                    const Color a = atlas.GetPixel(static_cast<int>(u * static_cast<float>(atlas.Width())),
                                                   static_cast<int>(v * static_cast<float>(atlas.Height())));
                    // py counts up from the glyph's bottom, so it is subtracted. With the baseline
                    // at 100 and y0 = 0, the bottom row goes to canvas row 99, just above it. The
                    // atlas's red channel serves as coverage.
                    Blend(static_cast<int>(std::lround(x + g->x0)) + px,
                          static_cast<int>(std::lround(pen.y - g->y0)) - 1 - py, color, a.r);
                }
        }
        // Applied for missing and invisible glyphs too, so a space still moves the pen.
        x += font.Advance(cp) * static_cast<float>(size);
    }
}

// Blends instead of copying, so clear source pixels leave the canvas as it was.
void PictureRaster::Blit(const PictureRaster& source, int x0, int y0) {
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const Color c =
                source.pixels[static_cast<size_t>(y) * static_cast<size_t>(source.width) + static_cast<size_t>(x)];
            Blend(x0 + x, y0 + y, c, 1.0f);
        }
}

// Averages blocks of factor x factor pixels. The sizes are divided as integers, so a width of 101
// with factor 2 gives 50 and the last column is dropped.
PictureRaster PictureRaster::Downsample(int factor) const {
    PictureRaster out(width / factor, height / factor, Color::Clear());
    const float k = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Color acc{0, 0, 0, 0};
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const Color c = GetPixel(x * factor + i, y * factor + j);
                    // Weighting by alpha keeps the colour of clear pixels out of the average. One
                    // opaque red and three clear pixels give pure red with alpha 0.25.
                    acc = acc + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
                }
            acc = acc * k;
            out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
                acc.a > 0.0f ? Color{acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a} : Color::Clear();
        }
    return out;
}

// Coordinates outside are moved to the nearest edge pixel. The canvas must not be empty, as there
// is then no valid range to clamp to.
Color PictureRaster::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

std::vector<uint8_t> PictureRaster::ToRgba8() const {
    std::vector<uint8_t> out(pixels.size() * 4u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Color c = pixels[i];
        // Adding 0.5 rounds to the nearest step, where the cast alone would cut off: 0.5 becomes
        // 128. The clamp keeps the value within a byte.
        out[i * 4 + 0] = static_cast<uint8_t>(Clamp01(c.r) * 255.0f + 0.5f);
        out[i * 4 + 1] = static_cast<uint8_t>(Clamp01(c.g) * 255.0f + 0.5f);
        out[i * 4 + 2] = static_cast<uint8_t>(Clamp01(c.b) * 255.0f + 0.5f);
        out[i * 4 + 3] = static_cast<uint8_t>(Clamp01(c.a) * 255.0f + 0.5f);
    }
    return out;
}

bool PictureRaster::WritePng(const std::string& path) const {
    const std::vector<uint8_t> rgba = ToRgba8();
    // The flip setting is global in stb, so it is set before each write; row 0 is already the top
    // row that PNG expects.
    stbi_flip_vertically_on_write(0);
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}
