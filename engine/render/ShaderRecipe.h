#pragma once
#include "engine/core/Vec4.h"
#include "engine/render/Material.h"
#include <string>
#include <utility>
#include <vector>

namespace eng {

// One pass of a recipe: GLSL ES 3.00 text holding both stages (VERTEX and
// FRAGMENT are defined in turn), with `defines` put in front. The engine's
// common block (vertex inputs, sb_ViewProj, sb_Model, sb_Opacity, sb_Standard(),
// sb_EdgeCoverage()) comes before the text.
struct ShaderPassSource {
    std::string source;
    std::string defines;
};

// How a named shader is built: what a material with that shader name draws.
struct ShaderRecipe {
    std::string name;
    std::vector<ShaderPassSource> passes;    // at least one
    int scenePass = 0;                       // the pass camera drawing uses; others are for immediate drawing
    StencilMode stencil = StencilMode::None; // used when the material asks for none
    // Values a property takes before a material sets it (beyond the engine's
    // "_Color" white and "_MainTex_ST" no tiling; anything else reads zero).
    std::vector<std::pair<std::string, Vec4>> defaults;
};

} // namespace eng
