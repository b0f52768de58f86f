#pragma once
#include "engine/core/Color.h"
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Font;
class Sprite;
} // namespace eng

// Paints the praise words as sprites from the bundled font: a vertical colour
// gradient inside a white rim, a thin dark edge and a soft drop shadow. Words
// take the fill pairs in turn. Made once when the scene is built.
class PraiseWordSprites {
public:
    struct Fill {
        eng::Color top;
        eng::Color bottom;
    };
    struct Style {
        int pixelSize = 110; // glyph em size in texture pixels
        float rim = 9.0f;    // white rim, pixels
        float edge = 3.0f;   // dark edge beyond the rim, pixels
        eng::Color rimColor{1.0f, 1.0f, 1.0f, 1.0f};
        eng::Color edgeColor{0.36f, 0.16f, 0.10f, 1.0f};
        eng::Color shadowColor{0.2f, 0.1f, 0.05f, 0.35f};
        float shadowOffset = 6.0f; // pixels, down and right
        float worldHeight = 9.0f;  // a sprite's height in world units
        std::vector<Fill> fills = {
            {{1.0f, 0.88f, 0.30f, 1.0f}, {1.0f, 0.52f, 0.10f, 1.0f}},
            {{1.0f, 0.62f, 0.78f, 1.0f}, {0.90f, 0.22f, 0.48f, 1.0f}},
            {{0.55f, 0.88f, 1.0f, 1.0f}, {0.16f, 0.50f, 0.95f, 1.0f}},
            {{0.72f, 0.96f, 0.45f, 1.0f}, {0.22f, 0.70f, 0.26f, 1.0f}},
        };
    };

    static std::vector<std::string> DefaultWords();
    // One sprite per word, pivot at its centre. When the font cannot be had the
    // words are replaced by star badges (one per word) after one log line.
    static std::vector<std::shared_ptr<eng::Sprite>> Create(const std::vector<std::string>& words, const Style& style,
                                                            std::shared_ptr<eng::Font> font = nullptr);
    static std::shared_ptr<eng::Sprite> Word(const std::string& word, eng::Font& font, const Style& style,
                                             size_t fillIndex);
    static std::shared_ptr<eng::Sprite> StarBadge(const Style& style, size_t fillIndex);
};
