/*
 * Checks shader recipes and stores them in one process-wide list searched by name. Register
 * refuses a bad recipe before touching the list, so whatever Find returns had a name, a pass and a
 * valid scenePass when it was stored.
 */
#include "engine/render/ShaderRecipes.h"
#include "engine/core/Log.h"
#include <memory>

namespace eng {

namespace {

constexpr std::string_view kBuiltIn[] = {"Sprite", "UI", "UIText"};

// Stable addresses: Find hands out pointers that later registrations keep valid.
std::vector<std::unique_ptr<ShaderRecipe>>& All() {
    static std::vector<std::unique_ptr<ShaderRecipe>> recipes;
    return recipes;
}

} // namespace

bool ShaderRecipes::IsBuiltIn(std::string_view name) {
    for (std::string_view b : kBuiltIn)
        if (b == name) return true;
    return false;
}

bool ShaderRecipes::Register(ShaderRecipe recipe) {
    if (recipe.name.empty() || recipe.passes.empty() || IsBuiltIn(recipe.name)) {
        Log::Error("Shader recipe '" + recipe.name + "' refused: " +
                   (recipe.name.empty()     ? "no name"
                    : recipe.passes.empty() ? "no passes"
                                            : "a built-in shader's name"));
        return false;
    }
    // With two passes, 0 and 1 are accepted, while -1 and 2 are refused.
    if (recipe.scenePass < 0 || recipe.scenePass >= static_cast<int>(recipe.passes.size())) {
        Log::Error("Shader recipe '" + recipe.name + "' refused: scene pass " + std::to_string(recipe.scenePass) +
                   " of " + std::to_string(recipe.passes.size()));
        return false;
    }
    // Assigns into the existing object, so a pointer from an earlier Find stays valid and now
    // shows the new recipe.
    for (auto& r : All())
        if (r->name == recipe.name) {
            *r = std::move(recipe);
            return true;
        }
    All().push_back(std::make_unique<ShaderRecipe>(std::move(recipe)));
    return true;
}

const ShaderRecipe* ShaderRecipes::Find(std::string_view name) {
    for (const auto& r : All())
        if (r->name == name) return r.get();
    return nullptr;
}

// Names come in order of first registration; a replaced recipe keeps its place.
std::vector<std::string> ShaderRecipes::Names() {
    std::vector<std::string> names;
    for (const auto& r : All()) names.push_back(r->name);
    return names;
}

} // namespace eng
