/*
 * Checks which shader recipes the registry refuses, with the reason it logs, and that registering
 * a name again updates the recipe that earlier lookups point to.
 */
#include "engine/core/Log.h"
#include "engine/render/ShaderRecipes.h"
#include <gtest/gtest.h>
#include <string>
#include <utility>

using namespace eng;

namespace {

ShaderRecipe Recipe(std::string name, int passes, int scenePass = 0) {
    ShaderRecipe r;
    r.name = std::move(name);
    for (int i = 0; i < passes; ++i) r.passes.push_back({"// pass " + std::to_string(i), ""});
    r.scenePass = scenePass;
    return r;
}

} // namespace

TEST(ShaderRecipesTest, RefusesWhatCannotBeBuiltAndSaysWhy) {
    struct Case {
        ShaderRecipe recipe;
        const char* why;
    };
    const Case cases[] = {
        {Recipe("", 1), "no name"},
        {Recipe("NoPasses", 0), "no passes"},
        {Recipe("Sprite", 1), "a built-in shader's name"},
        {Recipe("UIText", 1), "a built-in shader's name"},
        {Recipe("PastTheLastPass", 2, 2), "scene pass 2 of 2"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(ShaderRecipes::Register(c.recipe)) << c.why;
        EXPECT_TRUE(log.Contains(c.why)) << c.why;
        // Leaves out the empty name and the built-in ones; for the rest, a refused recipe must not
        // be found afterwards.
        if (!c.recipe.name.empty() && !ShaderRecipes::IsBuiltIn(c.recipe.name)) {
            EXPECT_EQ(ShaderRecipes::Find(c.recipe.name), nullptr) << c.why;
        }
    }
}

TEST(ShaderRecipesTest, RegisteringAgainReplacesAndEarlierLookupsStayValid) {
    ASSERT_TRUE(ShaderRecipes::Register(Recipe("Twice", 1)));
    const ShaderRecipe* first = ShaderRecipes::Find("Twice");
    ASSERT_NE(first, nullptr);
    // Adds many entries between the lookup and the replacement, so a pointer into storage that
    // moves as it grows would no longer match.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(ShaderRecipes::Register(Recipe("Other" + std::to_string(i), 1)));
    ASSERT_TRUE(ShaderRecipes::Register(Recipe("Twice", 2, 1)));
    // The address is the same but the contents are new, so holders of the old pointer see the
    // second recipe.
    EXPECT_EQ(ShaderRecipes::Find("Twice"), first);
    EXPECT_EQ(first->passes.size(), 2u);
    EXPECT_EQ(first->scenePass, 1);
    int named = 0;
    for (const std::string& n : ShaderRecipes::Names()) named += n == "Twice" ? 1 : 0;
    EXPECT_EQ(named, 1);
}
