/*
 * Builds five shader recipes from GLSL sources looked up by file name and registers them with the
 * engine, varying stencil mode, passes and default values.
 */
#include "area/AreaShaders.h"
#include "AreaShaderFiles.h"
#include "engine/render/ShaderRecipes.h"
#include <string>
#include <utility>

using eng::ShaderRecipe;
using eng::StencilMode;

namespace {

ShaderRecipe Recipe(const char* name, const char* file, StencilMode stencil = StencilMode::None) {
    ShaderRecipe r;
    r.name = name;
    r.passes.push_back({std::string(AreaShaderFiles::Find(file)), ""});
    r.stencil = stencil;
    return r;
}

// Pass 0 bakes level positions into a paint texture (its "_CenterSize" maps
// the area's box onto it); camera drawing uses pass 1.
ShaderRecipe Stroke(const char* name, StencilMode stencil) {
    ShaderRecipe r;
    r.name = name;
    const std::string source(AreaShaderFiles::Find("PaintStroke.glsl"));
    // The order matters: ColorArea::BakeRange asks for pass 0 by number, and scenePass below
    // selects the second entry.
    r.passes = {{source, "#define BAKE 1\n"}, {source, ""}};
    r.scenePass = 1;
    r.stencil = stencil;
    // Centre (0, 0) and size 2 by 2, so a box from -1 to 1, until BakeRange sets the area's own.
    r.defaults = {{"_CenterSize", {0, 0, 2, 2}}};
    return r;
}

} // namespace

void AreaShaders::Register() {
    eng::ShaderRecipes::Register(Recipe("AreaPaint", "Area.glsl"));
    // Same source as AreaPaint; only the stencil mode differs.
    eng::ShaderRecipes::Register(Recipe("AreaMask", "Area.glsl", StencilMode::WriteMask));
    eng::ShaderRecipes::Register(Stroke("PaintStroke", StencilMode::None));
    eng::ShaderRecipes::Register(Stroke("PaintStrokeMasked", StencilMode::InsideMask));
    ShaderRecipe pattern = Recipe("Pattern", "Pattern.glsl");
    pattern.defaults = {{"_Alpha", {1, 0, 0, 0}}};
    eng::ShaderRecipes::Register(std::move(pattern));
}
