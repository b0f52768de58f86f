#pragma once
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include <memory>
#include <string>
#include <string_view>

namespace eng {

// Where a text block sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// Wrap breaks lines at spaces (inside a word only when it alone is too wide)
// to fit the rectangle's width; Overflow keeps each line whole.
enum class HorizontalWrapMode { Wrap, Overflow };

// A UTF-8 string drawn with a font: lines split at "\n", each aligned inside
// the rectangle, the block aligned vertically. The font size is the em size in
// canvas units; glyphs are rasterised at the size they cover on the screen.
// Layout metrics (widths, line height) come from the font at any screen size.
// Without a font set, the bundled one is used.
class Text : public Graphic {
public:
    const std::string& GetText() const { return text; }
    void SetText(std::string_view value);
    float GetFontSize() const { return fontSize; }
    void SetFontSize(float value);
    TextAnchor GetAlignment() const { return alignment; }
    void SetAlignment(TextAnchor value);
    float GetLineSpacing() const { return lineSpacing; }
    HorizontalWrapMode GetWrapMode() const { return wrapMode; }
    void SetWrapMode(HorizontalWrapMode value);
    const std::shared_ptr<Font>& GetFont() const { return font; }
    void SetFont(std::shared_ptr<Font> value);

    // The font drawn with; nullptr when not even the bundled one loads.
    Font* ResolveFont() const;
    // Width of the widest line and height of all lines, unwrapped, in canvas units.
    float GetPreferredWidth() const;
    float GetPreferredHeight() const;
    // Where the text ends (after its last character, half-way up its last
    // line) in the rectangle's space, laid out in rect.
    Vec2 EndPosition(const Rect& rect) const;

    const Texture* MainTexture(CanvasSystem& system) const override;
    const Material* DefaultMaterial(CanvasSystem& system) const override;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& out, const Rect& rect, float canvasScale, CanvasSystem& system) override;
    bool NeedsRebuild(float canvasScale, CanvasSystem& system) const override;

private:
    struct Line {
        size_t begin = 0, end = 0, next = 0;
        float width = 0.0f;
        bool newline = false;
    };
    Line NextLine(const Font& f, size_t begin, float wrapWidth) const;
    // Calls visit(line, x, baseline) for every line laid out in rect.
    template <class Visit>
    void Layout(const Font& f, const Rect& rect, Visit visit) const;
    Font* FontFor(CanvasSystem& system) const;

    std::string text;
    std::shared_ptr<Font> font;
    float fontSize = 14.0f;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode wrapMode = HorizontalWrapMode::Wrap;
    float builtScale = 0.0f;
    const Font* builtFont = nullptr;
    uint32_t builtGeneration = 0;
};

} // namespace eng
