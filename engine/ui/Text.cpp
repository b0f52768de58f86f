/*
 * Breaks a string into lines, places them in a rectangle and emits one textured quad for each
 * visible glyph. NextLine finds where a single line ends, Layout runs it over the whole string and
 * hands each line with its position to a visitor, and both the mesh and EndPosition are built on
 * that visitor. The setters mark the vertices dirty only on a real change. The scale, font and
 * atlas generation used for a mesh are remembered, and NeedsRebuild compares them with the present
 * ones.
 */
#include "engine/ui/Text.h"
#include "engine/scene/Engine.h"
#include "engine/ui/CanvasSystem.h"
#include <algorithm>
#include <cmath>

namespace eng {

void Text::SetText(std::string_view value) {
    if (value == text) return;
    text.assign(value.data(), value.size());
    SetVerticesDirty();
}

void Text::SetFontSize(float value) {
    if (value == fontSize) return;
    fontSize = value;
    SetVerticesDirty();
}

void Text::SetAlignment(TextAnchor value) {
    if (value == alignment) return;
    alignment = value;
    SetVerticesDirty();
}

void Text::SetWrapMode(HorizontalWrapMode value) {
    if (value == wrapMode) return;
    wrapMode = value;
    SetVerticesDirty();
}

void Text::SetFont(std::shared_ptr<Font> value) {
    if (value == font) return;
    font = std::move(value);
    SetVerticesDirty();
}

Font* Text::FontFor(CanvasSystem& system) const { return font ? font.get() : system.DefaultFont(); }

Font* Text::ResolveFont() const { return FontFor(GetEngine().GetSystem<CanvasSystem>()); }

// Measures from begin until a newline, the wrap width or the end of the text. The line draws
// [begin, end) and the following one starts at next, which skips the newline or the spaces broken
// at. With every character 1 unit wide, no kerning and a width of 4, "ab cd" overflows at "d" and
// returns end 2, next 3, width 2.
Text::Line Text::NextLine(const Font& f, size_t begin, float wrapWidth) const {
    constexpr size_t kNone = static_cast<size_t>(-1);
    float width = 0.0f, breakWidth = 0.0f;
    size_t breakEnd = kNone, breakNext = kNone;
    uint32_t prev = 0;
    for (size_t i = begin; i < text.size();) {
        const size_t at = i;
        const uint32_t cp = Font::NextCodepoint(text, i);
        if (cp == '\n') return {begin, at, i, width, true};
        const float advance = ((prev ? f.Kerning(prev, cp) : 0.0f) + f.Advance(cp)) * fontSize;
        // A space never overflows, and at > begin keeps at least one character on a line, so a
        // rectangle narrower than a glyph still makes progress instead of looping forever.
        if (wrapWidth > 0.0f && cp != ' ' && width + advance > wrapWidth && at > begin) {
            if (breakEnd != kNone) return {begin, breakEnd, breakNext, breakWidth, false};
            return {begin, at, at, width, false};
        }
        if (cp == ' ') {
            // Only the first space of a run marks the end of the line, while breakNext moves past
            // them all; the run is neither drawn nor counted in the width.
            if (prev != ' ') {
                breakEnd = at;
                breakWidth = width;
            }
            breakNext = i;
        }
        width += advance;
        prev = cp;
    }
    return {begin, text.size(), text.size(), width, false};
}

template <class Visit>
void Text::Layout(const Font& f, const Rect& rect, Visit visit) const {
    const float wrapWidth = wrapMode == HorizontalWrapMode::Wrap ? rect.width : 0.0f;
    const float lineHeight = f.LineHeight() * fontSize * lineSpacing;
    // Counting first lets the block be placed before any glyph is emitted.
    int lines = 0;
    for (size_t pos = 0;;) {
        const Line l = NextLine(f, pos, wrapWidth);
        ++lines;
        if (l.next >= text.size()) {
            // A newline at the very end opens one more, empty line.
            lines += l.newline ? 1 : 0;
            break;
        }
        pos = l.next;
    }
    const int a = static_cast<int>(alignment);
    // The enum runs row by row, three to a row: MiddleRight is 5, so column 2 and row 1.
    const int column = a % 3, row = a / 3;
    const float blockHeight = (f.Ascent() - f.Descent()) * fontSize + lineHeight * static_cast<float>(lines - 1);
    float top = rect.YMax();
    if (row == 1) top = rect.Center().y + blockHeight * 0.5f;
    if (row == 2) top = rect.YMin() + blockHeight;
    float baseline = top - f.Ascent() * fontSize;
    const auto place = [&](const Line& l) {
        float x = rect.XMin();
        if (column == 1) x = rect.Center().x - l.width * 0.5f;
        if (column == 2) x = rect.XMax() - l.width;
        visit(l, x, baseline);
        baseline -= lineHeight;
    };
    for (size_t pos = 0;;) {
        const Line l = NextLine(f, pos, wrapWidth);
        place(l);
        if (l.next >= text.size()) {
            if (l.newline) place(Line{text.size(), text.size(), text.size(), 0.0f, false});
            break;
        }
        pos = l.next;
    }
}

void Text::OnPopulateMesh(std::vector<UIVertex>& out, const Rect& rect, float canvasScale, CanvasSystem& system) {
    Font* f = FontFor(system);
    // Recorded before the null test, so a missing font does not ask for a rebuild every time.
    builtFont = f;
    builtScale = canvasScale;
    if (!f) return;
    // Glyphs are rasterised in whole pixels and scaled back to canvas units: size 14 at scale 2.5
    // gives 35 pixels and 0.4 units per pixel.
    const int pixelSize = std::clamp(static_cast<int>(std::lround(fontSize * canvasScale)), 1, Font::kMaxPixelSize);
    const float unitsPerPixel = fontSize / static_cast<float>(pixelSize);
    const Color32 colour = VertexColor();
    const size_t start = out.size();
    // A glyph that makes the atlas grow invalidates the ones placed before it: lay out again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        out.resize(start);
        const uint32_t generation = f->AtlasGeneration();
        if (!text.empty())
            Layout(*f, rect, [&](const Line& l, float x, float baseline) {
                uint32_t prev = 0;
                for (size_t i = l.begin; i < l.end;) {
                    const uint32_t cp = Font::NextCodepoint(text, i);
                    if (prev) x += f->Kerning(prev, cp) * fontSize;
                    prev = cp;
                    const Font::Glyph* g = f->GetGlyph(cp, pixelSize);
                    if (g && g->visible)
                        AddQuad(out, {x + g->x0 * unitsPerPixel, baseline + g->y0 * unitsPerPixel},
                                {x + g->x1 * unitsPerPixel, baseline + g->y1 * unitsPerPixel}, g->uvMin, g->uvMax,
                                colour);
                    x += f->Advance(cp) * fontSize;
                }
            });
        builtGeneration = f->AtlasGeneration();
        if (builtGeneration == generation) break;
    }
}

bool Text::NeedsRebuild(float canvasScale, CanvasSystem& system) const {
    const Font* f = FontFor(system);
    return canvasScale != builtScale || f != builtFont || (f && f->AtlasGeneration() != builtGeneration);
}

float Text::GetPreferredWidth() const {
    const Font* f = ResolveFont();
    return f ? f->MeasureWidth(text, fontSize) : 0.0f;
}

float Text::GetPreferredHeight() const {
    const Font* f = ResolveFont();
    if (!f) return 0.0f;
    // A trailing newline counts as a line here as it does in Layout: "a\nb\n" has three.
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return (f->Ascent() - f->Descent()) * fontSize +
           f->LineHeight() * fontSize * lineSpacing * static_cast<float>(lines - 1);
}

Vec2 Text::EndPosition(const Rect& rect) const {
    const Font* f = ResolveFont();
    if (!f) return rect.Center();
    Vec2 end = rect.Center();
    // Each line overwrites end, so the last one stays. Empty text still visits one line of width
    // 0, which gives the aligned starting point.
    Layout(*f, rect, [&](const Line& l, float x, float baseline) {
        end = {x + l.width, baseline + (f->Ascent() + f->Descent()) * 0.5f * fontSize};
    });
    return end;
}

const Texture* Text::MainTexture(CanvasSystem& system) const {
    const Font* f = FontFor(system);
    return f ? f->Atlas().get() : system.WhiteTexture();
}

const Material* Text::DefaultMaterial(CanvasSystem& system) const { return &system.DefaultTextMaterial(); }

} // namespace eng
