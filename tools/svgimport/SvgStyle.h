#pragma once
#include "engine/core/Color.h"
#include <map>
#include <string>
#include <string_view>

// The painting properties of one element after inheritance: what a shape is
// filled and stroked with, and whether it shows at all.
struct SvgStyle {
    enum class Paint { None, Color, Url };

    Paint fill = Paint::Color; // SVG's initial fill is black
    eng::Color fillColor = eng::Color::Black();
    std::string fillUrl;
    Paint stroke = Paint::None;
    eng::Color strokeColor = eng::Color::Black();
    std::string strokeUrl;
    float strokeWidth = 1.0f;
    bool evenOdd = false;
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    float opacity = 1.0f; // product along the ancestors
    bool visible = true;  // "visibility" (inherited)
    bool display = true;  // "display" (this element and its ancestors)

    // The child's style: inherited properties copied, then `properties`
    // (presentation attributes and style declarations, later ones winning) applied.
    SvgStyle Child(const std::map<std::string, std::string>& properties) const;

    // "#rgb", "#rrggbb", "rgb(r, g, b)" (numbers or percentages) and the
    // common named colours; false for anything else ("none", "url(...)", ...).
    static bool ParseColor(std::string_view text, eng::Color& out);
    // "fill:#fff; stroke : red" into the map (later keys win).
    static void ParseDeclarations(std::string_view text, std::map<std::string, std::string>& out);
};
