/*
 * Loads a TrueType font with stb_truetype and draws glyphs on demand into an atlas texture packed
 * by stb_rect_pack. GetGlyph serves a glyph from the cache or measures, packs and draws it. When
 * the atlas is full, ResetAtlas swaps in an empty one, which drops all cached glyphs and raises
 * generation, so texture coordinates taken earlier no longer apply. Measuring text works in em
 * units and leaves the atlas alone. The two defines place the libraries' function bodies here;
 * repeating them in another source file would clash at link time.
 */
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/ui/Font.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace eng {

struct Font::Impl {
    // The font info points into these bytes, so they must stay unchanged for as long as the font
    // lives.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float unitScale = 0.0f; // font units to one em
    std::unordered_map<uint64_t, Glyph> glyphs;
    stbrp_context packer{};
    // The packer keeps pointers into this array; resizing it calls for a new stbrp_init_target.
    std::vector<stbrp_node> nodes;
    std::vector<unsigned char> scratch;
};

namespace {

std::string& DefaultPathStorage() {
    // A local static is built on first use, so the path can be set or read during static
    // initialisation elsewhere.
    static std::string p = "content/fonts/DejaVuSans-Bold.ttf";
    return p;
}

constexpr int kPadding = 1; // blank texels around each glyph keep filtering from bleeding

} // namespace

Font::Font() : impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

void Font::SetDefaultPath(std::string p) { DefaultPathStorage() = std::move(p); }
const std::string& Font::DefaultPath() { return DefaultPathStorage(); }

std::shared_ptr<Font> Font::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("Cannot load font " + file + ": file not found or unreadable");
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    Impl& m = *font->impl;
    m.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file takes the error path here, before stb reads from an empty buffer.
    const int offset = m.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(m.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&m.info, m.data.data(), offset)) {
        Log::Error("Cannot load font " + file + ": not a TrueType font");
        return nullptr;
    }
    // Metrics are kept as fractions of an em: with 2048 units to the em, 1024 units become 0.5, or
    // 12 pixels at size 24.
    m.unitScale = stbtt_ScaleForMappingEmToPixels(&m.info, 1.0f);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&m.info, &asc, &desc, &gap);
    font->ascent = static_cast<float>(asc) * m.unitScale;
    font->descent = static_cast<float>(desc) * m.unitScale;
    font->lineGap = static_cast<float>(gap) * m.unitScale;
    // Must precede ResetAtlas, which builds the atlas name from it.
    font->path = file;
    font->ResetAtlas(kInitialAtlasSize);
    return font;
}

float Font::Advance(uint32_t cp) const {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&impl->info, static_cast<int>(cp), &advance, &bearing);
    return static_cast<float>(advance) * impl->unitScale;
}

float Font::Kerning(uint32_t left, uint32_t right) const {
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(&impl->info, static_cast<int>(left), static_cast<int>(right))) *
           impl->unitScale;
}

float Font::MeasureWidth(std::string_view s, float fontSize) const {
    float widest = 0.0f, line = 0.0f;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        const uint32_t cp = NextCodepoint(s, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            prev = 0;
            continue;
        }
        // Zero means no left neighbour, so kerning never reaches across a line break.
        if (prev) line += Kerning(prev, cp);
        line += Advance(cp);
        prev = cp;
    }
    // Takes in the last line, which no newline closed. Lines of 1.2 and 0.5 em at size 20 give 24.
    return std::max(widest, line) * fontSize;
}

size_t Font::CachedGlyphCount() const { return impl->glyphs.size(); }

void Font::ResetAtlas(int size) {
    atlas = std::make_shared<Texture2D>(size, size);
    std::fill(atlas->Pixels().begin(), atlas->Pixels().end(), uint8_t{0});
    atlas->name = path + " atlas";
    atlas->Apply();
    impl->glyphs.clear();
    // One node per texel of width, the amount with which stb_rect_pack does not need to round
    // widths up.
    impl->nodes.resize(static_cast<size_t>(size));
    stbrp_init_target(&impl->packer, size, size, impl->nodes.data(), size);
    ++generation;
}

// Adds one rectangle to what the packer already holds; x and y are written only on success.
bool Font::Pack(int w, int h, int& x, int& y) {
    stbrp_rect r{};
    r.w = w;
    r.h = h;
    if (!stbrp_pack_rects(&impl->packer, &r, 1) || !r.was_packed) return false;
    x = r.x;
    y = r.y;
    return true;
}

// The returned pointer stays good until the next ResetAtlas, which a later call for another glyph
// may trigger. Growth of the map itself does not move its entries.
const Font::Glyph* Font::GetGlyph(uint32_t cp, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Size in the upper 32 bits, code point in the lower, so each size of a character has its own
    // entry.
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | cp;
    if (auto it = impl->glyphs.find(key); it != impl->glyphs.end()) return &it->second;

    // Yields 0 for a character the font lacks, which selects the font's missing-glyph shape.
    const int index = stbtt_FindGlyphIndex(&impl->info, static_cast<int>(cp));
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl->info, static_cast<float>(pixelSize));
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBox(&impl->info, index, scale, scale, &ix0, &iy0, &ix1, &iy1);
    const int w = ix1 - ix0, h = iy1 - iy0;
    Glyph g;
    g.x0 = static_cast<float>(ix0);
    g.x1 = static_cast<float>(ix1);
    // stb's y axis points down and the glyph's up, so the edges swap and change sign: iy0 = -10
    // and iy1 = 2 become y0 = -2 and y1 = 10.
    g.y0 = static_cast<float>(-iy1);
    g.y1 = static_cast<float>(-iy0);
    // A space has an empty box; it is cached without taking atlas room.
    g.visible = w > 0 && h > 0;
    if (g.visible) {
        int px = 0, py = 0;
        const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
        while (!Pack(pw, ph, px, py)) {
            const int size = atlas->Width();
            // Each failed try doubles the atlas up to the limit. At the limit a full atlas is
            // emptied once for another try; failing with nothing cached means the glyph can never
            // fit, which ends the loop.
            if (size >= kMaxAtlasSize && impl->glyphs.empty()) {
                if (!warnedFull) Log::Error("Font " + path + ": glyph too large for the atlas");
                warnedFull = true;
                return nullptr;
            }
            ResetAtlas(std::min(size * 2, kMaxAtlasSize));
        }
        impl->scratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        stbtt_MakeGlyphBitmap(&impl->info, impl->scratch.data(), w, h, w, scale, scale, index);
        // Read after the loop, which may have replaced the atlas.
        const int atlasW = atlas->Width(), atlasH = atlas->Height();
        std::vector<uint8_t>& pixels = atlas->Pixels();
        const int left = px + kPadding, bottom = py + kPadding;
        for (int row = 0; row < h; ++row) {
            // Bitmap rows run top-down; the texture's run bottom-up.
            const unsigned char* src = impl->scratch.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
            // With bottom = 5 and h = 3, row 0 goes to texture row 7 and row 2 to row 5. Each
            // texel takes 4 bytes.
            uint8_t* dst = pixels.data() + (static_cast<size_t>(bottom + h - 1 - row) * static_cast<size_t>(atlasW) +
                                            static_cast<size_t>(left)) *
                                               4u;
            for (int col = 0; col < w; ++col, dst += 4) dst[0] = dst[1] = dst[2] = dst[3] = src[col];
        }
        atlas->Apply();
        // The coordinates leave out the padding.
        g.uvMin = {static_cast<float>(left) / static_cast<float>(atlasW),
                   static_cast<float>(bottom) / static_cast<float>(atlasH)};
        g.uvMax = {static_cast<float>(left + w) / static_cast<float>(atlasW),
                   static_cast<float>(bottom + h) / static_cast<float>(atlasH)};
    }
    return &impl->glyphs.emplace(key, g).first->second;
}

// Needs i below s.size(). Each call moves i on by at least one byte, so loops over bad text still
// end; a faulty sequence gives U+FFFD and skips just its first byte.
uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    constexpr uint32_t kBad = 0xFFFD;
    const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[k])); };
    const uint32_t b0 = byte(i);
    int extra = 0;
    uint32_t cp = 0, min = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length, used below to reject overlong
        // forms.
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kBad;
    }
    // i + extra is the index of the last byte needed: at i = 1 with extra = 2, a string of 3 bytes
    // is too short.
    if (i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return kBad;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint32_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kBad;
        }
        // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below min 0x80, and is refused, as are surrogates and values past the
    // Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kBad;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

} // namespace eng
