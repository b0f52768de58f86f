#pragma once
#include "engine/core/Vec2.h"
#include "engine/render/Texture2D.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

// A TrueType font with a glyph atlas. Glyphs are rasterised on first use at a
// pixel size (the em size in screen pixels) and kept; asking again costs one
// lookup and allocates nothing.
//
// The atlas is an RGBA8 texture holding each glyph's coverage in all four
// channels (rows bottom-up, like every Texture2D), so a shader may read it from
// red or alpha; "UIText" draws vertex rgb with alpha = vertex alpha x coverage
// x opacity. When the atlas fills up it is replaced by one twice the size (up to
// kMaxAtlasSize) and the glyph cache starts again: AtlasGeneration() changes
// and texts built on the old atlas rebuild.
class Font {
public:
    struct Glyph {
        Vec2 uvMin{};
        Vec2 uvMax{};
        // The bitmap's box relative to the pen on the baseline, in pixels of
        // the pixel size it was rasterised at, y up.
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        bool visible = false; // false for blanks (no bitmap)
    };

    static constexpr int kMaxPixelSize = 256;
    static constexpr int kInitialAtlasSize = 512;
    static constexpr int kMaxAtlasSize = 2048; // 16 MB of RGBA8 at most

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // nullptr, with a log line naming the file, when it cannot be read or parsed.
    static std::shared_ptr<Font> Load(const std::string& path);
    // The bundled font's file; the platform sets it from its content folder.
    // Until then: "content/fonts/DejaVuSans-Bold.ttf" from the working folder.
    static void SetDefaultPath(std::string path);
    static const std::string& DefaultPath();

    const std::string& Path() const { return path; }

    // Metrics per unit of font size (multiply by the size); descent is negative.
    float Ascent() const { return ascent; }
    float Descent() const { return descent; }
    float LineGap() const { return lineGap; }
    float LineHeight() const { return ascent - descent + lineGap; }
    float Advance(uint32_t codepoint) const;
    float Kerning(uint32_t left, uint32_t right) const;
    // Width of the widest line ("\n" separates lines) at the font size.
    float MeasureWidth(std::string_view utf8, float fontSize) const;

    // The glyph rasterised at pixelSize (1..kMaxPixelSize); nullptr only when
    // even the largest atlas cannot take it. The pointer stays valid until the
    // next call.
    const Glyph* GetGlyph(uint32_t codepoint, int pixelSize);
    const std::shared_ptr<Texture2D>& Atlas() const { return atlas; }
    uint32_t AtlasGeneration() const { return generation; }
    size_t CachedGlyphCount() const;

    // Decodes the code point at i and moves i past it; malformed bytes read as
    // U+FFFD, one byte at a time.
    static uint32_t NextCodepoint(std::string_view utf8, size_t& i);

private:
    struct Impl;
    Font();
    void ResetAtlas(int size);
    bool Pack(int w, int h, int& x, int& y);

    std::unique_ptr<Impl> impl;
    std::string path;
    std::shared_ptr<Texture2D> atlas;
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;
    uint32_t generation = 0;
    bool warnedFull = false;
};

} // namespace eng
