#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Font;
class Texture2D;
} // namespace eng

// A software picture: anti-aliased filled polygons, round-capped thick
// polylines, textured quads and text, blended over straight RGBA. Pixel
// coordinates run from the top-left corner, y down; callers map their own
// frame. For content tools, not for frames.
class PictureRaster {
public:
    PictureRaster(int width, int height, eng::Color background);

    int Width() const { return width; }
    int Height() const { return height; }

    // Each ring is filled on its own (union of the rings), even-odd inside a ring.
    void FillRings(const std::vector<std::vector<eng::Vec2>>& rings, eng::Color color);
    void FillRing(const std::vector<eng::Vec2>& ring, eng::Color color);
    // Round caps and joins; width in pixels.
    void StrokePolyline(const std::vector<eng::Vec2>& points, float width, eng::Color color, bool closed = false);
    // The texture over the parallelogram origin, origin + u, origin + v (the
    // texture's bottom-left, bottom-right and top-left), tinted, bilinear.
    void DrawTexture(const eng::Texture2D& texture, eng::Vec2 origin, eng::Vec2 u, eng::Vec2 v, eng::Color tint);
    // Text with its baseline starting at pen; size in pixels.
    void DrawText(eng::Font& font, const std::string& utf8, eng::Vec2 pen, int size, eng::Color color);
    // Another picture placed with its top-left at (x, y), blended.
    void Blit(const PictureRaster& source, int x, int y);
    // Box-filtered copy scaled down by a whole factor.
    PictureRaster Downsample(int factor) const;

    eng::Color GetPixel(int x, int y) const;
    // RGBA PNG, rows top-down; false when it cannot be written.
    bool WritePng(const std::string& path) const;
    // RGBA8 rows top-down.
    std::vector<uint8_t> ToRgba8() const;

private:
    void Blend(int x, int y, eng::Color c, float coverage);
    void BlendCoverage(const std::vector<float>& coverage, int x0, int y0, int w, int h, eng::Color color);

    int width;
    int height;
    std::vector<eng::Color> pixels; // straight alpha
};
