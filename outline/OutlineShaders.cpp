/*
 * Registers three single-pass shader recipes whose sources are looked up by file name. The two
 * outline shaders share one source and differ only in the REVEAL define.
 */
#include "outline/OutlineShaders.h"
#include "OutlineShaderFiles.h"
#include "engine/render/ShaderRecipes.h"
#include <string>
#include <utility>

namespace {

void Add(const char* name, const char* file, const char* defines) {
    eng::ShaderRecipe r;
    r.name = name;
    r.passes.push_back({std::string(OutlineShaderFiles::Find(file)), defines});
    eng::ShaderRecipes::Register(std::move(r));
}

} // namespace

void OutlineShaders::Register() {
    Add("OutlineReveal", "Outline.glsl", "#define REVEAL 1\n");
    Add("OutlineDecor", "Outline.glsl", "");
    Add("Dot", "Dot.glsl", "");
}
