#pragma once
#include "engine/render/ShaderRecipe.h"
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Shaders a game adds to the engine's own ("Sprite", "UI", "UIText"), for the
// life of the process. Register before the first frame draws them; a backend
// builds each the first time a material with its name is drawn.
class ShaderRecipes {
public:
    // Adds a recipe, or replaces the one of the same name (programs already
    // built keep the old text until the backend drops them). A recipe without a
    // name or passes, or named like a built-in shader, is refused with a logged error.
    static bool Register(ShaderRecipe recipe);
    // nullptr when no recipe has that name.
    static const ShaderRecipe* Find(std::string_view name);
    static std::vector<std::string> Names();
    static bool IsBuiltIn(std::string_view name);
};

} // namespace eng
