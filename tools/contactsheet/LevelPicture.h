#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include <memory>
#include <vector>

class LevelController;
class PictureRaster;
namespace eng {
class Texture2D;
}

// A level's finished picture as flat shapes in level units: every area filled
// with its first colour (decor areas white), the outlines and decor outlines
// as lines, the decor sprites. Read from a live template instance the way
// loading reads it (the same samples, polygons and curves).
class LevelPicture {
public:
    struct Area {
        std::vector<std::vector<eng::Vec2>> rings;
        eng::Color color;
        int layerOrder = 0; // order * 3 - 100, or 0 for a decor area (the template's own)
        bool colourable = false;
    };
    struct Line {
        std::vector<eng::Vec2> points;
        bool decor = false;
    };
    struct SpriteQuad {
        std::shared_ptr<eng::Texture2D> texture;
        eng::Vec2 origin, u, v; // the texture's bottom-left corner and its two edges
        eng::Color tint;
        int sortingOrder = 0;
    };

    std::vector<Area> areas; // in draw order
    std::vector<Line> lines;
    std::vector<SpriteQuad> sprites; // in draw order

    static LevelPicture From(const LevelController& level);

    // Box around everything drawn (line width included).
    void GetBounds(eng::Vec2& min, eng::Vec2& max) const;

    // Areas, then lines above them, then sprites; level units map to pixels of
    // the target with scale pixelsPerUnit, `center` at pixel (cx, cy).
    void Render(PictureRaster& target, eng::Vec2 center, float pixelsPerUnit, eng::Vec2 pixelCenter) const;
    // The centre and scale that fit the picture into w x h pixels with a margin.
    void Fit(float w, float h, float margin, eng::Vec2& center, float& pixelsPerUnit) const;
    // Fitted into the rectangle (x, y, w, h) of the target with a margin in pixels.
    void RenderFitted(PictureRaster& target, float x, float y, float w, float h, float margin) const;

    static constexpr float kLineWidth = 2.0f; // level units, as the strokes draw
    static constexpr eng::Color kLineColor{0.16f, 0.16f, 0.18f, 1.0f};
    static constexpr eng::Color kDecorLineColor{0.30f, 0.30f, 0.33f, 1.0f};
};
