#pragma once
#include "engine/core/Color.h"
#include "engine/render/Texture2D.h"
#include <memory>

namespace eng {

// Small textures made at start where no artist file is needed.
class ProceduralTextures {
public:
    // A white disc filling the square on transparent, with a one-texel soft rim.
    static std::shared_ptr<Texture2D> RoundDot(int size = 64);
    // A white round brush: alpha 1 out to `hardness` of the radius, falling
    // smoothly to 0 at the rim.
    static std::shared_ptr<Texture2D> SoftBrush(int size = 64, float hardness = 0.5f);
    // Diagonal stripes in `stripe` on transparent, `stripes` per tile (fewer
    // when they do not divide the size); the
    // tile repeats without a seam (its wrap mode is Repeat).
    static std::shared_ptr<Texture2D> PatternTile(int size = 32, int stripes = 2,
                                                  Color stripe = {0.45f, 0.5f, 0.6f, 0.5f});
};

} // namespace eng
