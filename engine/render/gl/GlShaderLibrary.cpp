/*
 * Turns shader names into GL programs on demand. Resolve takes a shader object, looks for a
 * remembered binding and otherwise goes through ByName, which finds the recipe, makes the entry
 * and has Build compile one program per pass. A named shader with any pass missing is drawn as
 * Sprite instead. Entries stay in a map until Clear, and bindings point into it, so pointers from
 * Resolve must not be kept past Clear.
 */
#include "engine/render/gl/GlShaderLibrary.h"
#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderRecipes.h"
#include "engine/render/gl/EmbeddedShaders.h"

namespace eng {

namespace {

// The engine's own shaders; games add theirs through ShaderRecipes.
const std::vector<ShaderRecipe>& BuiltIn() {
    // UIText is the UI source with TEXT defined, so one GLSL file gives two programs.
    static const std::vector<ShaderRecipe> recipes = [] {
        auto make = [](const char* name, const char* file, const char* defines) {
            ShaderRecipe r;
            r.name = name;
            r.passes.push_back({std::string(EmbeddedShaders::Find(file)), defines});
            return r;
        };
        return std::vector<ShaderRecipe>{make("Sprite", "Sprite.glsl", ""), make("UI", "UI.glsl", ""),
                                         make("UIText", "UI.glsl", "#define TEXT 1\n")};
    }();
    return recipes;
}

constexpr const char* kFallback = "Sprite";

bool AllBuilt(const GlShaderLibrary::Entry* e) {
    if (!e || e->passes.empty()) return false;
    for (const auto& p : e->passes)
        if (!p) return false;
    return true;
}

// Built-in recipes are searched first, so a game recipe registered as "UI" is not reached by that
// name.
const ShaderRecipe* FindRecipe(std::string_view name) {
    for (const ShaderRecipe& r : BuiltIn())
        if (name == r.name) return &r;
    return ShaderRecipes::Find(name);
}

// The order matters: GLSL wants #version first, and the defines must come before the common code
// and the body for any #if there to see them. Each define string has to end in a newline, or it
// would swallow the text after it.
std::string Assemble(const char* stageDefine, const std::string& defines, std::string_view body) {
    std::string src = "#version 300 es\n";
    src += stageDefine;
    src += defines;
    src += "precision highp float;\nprecision highp int;\n";
    src += EmbeddedShaders::Find("Common.glsl");
    src += "\n";
    src += body;
    return src;
}

} // namespace

GlShaderLibrary::GlShaderLibrary() = default;
GlShaderLibrary::~GlShaderLibrary() = default;

bool GlShaderLibrary::IsKnown(std::string_view name) { return FindRecipe(name) != nullptr; }

std::vector<std::string> GlShaderLibrary::KnownNames() {
    std::vector<std::string> names;
    for (const ShaderRecipe& r : BuiltIn()) names.push_back(r.name);
    for (std::string& n : ShaderRecipes::Names()) names.push_back(std::move(n));
    return names;
}

GlShaderLibrary::Entry* GlShaderLibrary::ByName(std::string_view name) {
    const ShaderRecipe* recipe = FindRecipe(name);
    if (!recipe) return nullptr;
    auto it = entries.find(std::string(name));
    if (it == entries.end()) {
        auto e = std::make_unique<Entry>();
        e->name = recipe->name;
        e->scenePass = recipe->scenePass;
        e->stencil = recipe->stencil;
        // The map owns the Entry through a pointer, so its address holds when the map rehashes;
        // bindings rely on that.
        it = entries.emplace(e->name, std::move(e)).first;
    }
    Entry& entry = *it->second;
    if (!entry.built) Build(entry);
    return &entry;
}

void GlShaderLibrary::Build(Entry& entry) {
    // Set before compiling, so a shader that fails is not compiled again at each lookup.
    entry.built = true;
    const ShaderRecipe* recipe = FindRecipe(entry.name);
    if (!recipe) return;
    for (size_t i = 0; i < recipe->passes.size(); ++i) {
        const ShaderPassSource& pass = recipe->passes[i];
        std::unique_ptr<GlProgram> program;
        if (pass.source.empty()) {
            Log::Error("Shader " + entry.name + " pass " + std::to_string(i) + " has no source");
        } else {
            std::string log;
            const std::string label = entry.name + " pass " + std::to_string(i);
            program =
                GlProgram::Build(label, Assemble("#define VERTEX 1\n", pass.defines, pass.source),
                                 Assemble("#define FRAGMENT 1\n", pass.defines, pass.source), log, recipe->defaults);
            ++builds;
            if (!program) Log::Error("Shader " + log);
        }
        // A failed pass still takes its slot as null, which keeps indices equal to the recipe's.
        entry.passes.push_back(std::move(program));
    }
}

GlProgram* GlShaderLibrary::Program(const Entry& entry, int pass) {
    if (entry.passes.empty()) return nullptr;
    if (pass < 0) pass = 0;
    if (pass >= static_cast<int>(entry.passes.size())) pass = static_cast<int>(entry.passes.size()) - 1;
    return entry.passes[static_cast<size_t>(pass)].get();
}

const GlShaderLibrary::Entry* GlShaderLibrary::Resolve(const std::shared_ptr<Shader>& shader) {
    if (!shader) return ByName(kFallback);
    auto it = bindings.find(shader.get());
    if (it != bindings.end()) return it->second.entry;

    const std::string& name = shader->Name();
    Entry* entry = ByName(name);
    if (!AllBuilt(entry)) {
        if (warned.insert(name).second)
            Log::Warning("Shader '" + name + "' " + (entry ? "failed to build" : "is unknown") + ": drawing it as " +
                         kFallback);
        entry = ByName(kFallback);
        if (!AllBuilt(entry)) entry = nullptr;
    }
    // The fallback, or null, is remembered too, so a recipe registered later does not reach this
    // shader until Clear.
    bindings[shader.get()] = Binding{shader, entry};
    return entry;
}

bool GlShaderLibrary::WarmUp() {
    bool ok = true;
    // ByName stands left of &&, so the rest are still built after one fails.
    for (const std::string& name : KnownNames()) ok = AllBuilt(ByName(name)) && ok;
    return ok;
}

void GlShaderLibrary::Clear() {
    bindings.clear();
    entries.clear();
}

} // namespace eng
