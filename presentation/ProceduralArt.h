#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include <memory>
#include <span>

namespace eng {
class Texture2D;
}

// Small CPU painting for the presentation's pictures that are made in code
// rather than drawn by an artist (pencil, praise badge, confetti). Coordinates
// are pixels with y up (row 0 at the bottom, as textures store them); shapes
// are antialiased by 4 x 4 supersampling and painted over what is there.
class ProceduralArt {
public:
    ProceduralArt() = delete;

    // Even-odd fill of a closed polygon.
    static void FillPolygon(eng::Texture2D& texture, std::span<const eng::Vec2> points, eng::Color color);
    static void FillCircle(eng::Texture2D& texture, eng::Vec2 centre, float radius, eng::Color color);
    // Paints color with the given coverage (0..1) over one pixel.
    static void Blend(eng::Texture2D& texture, int x, int y, eng::Color color, float coverage);
    // A small opaque white texture, shared.
    static std::shared_ptr<eng::Texture2D> WhiteTexture();
};
