#include "engine/render/gl/GlShaderLibrary.h"
#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/EmbeddedShaders.h"

namespace eng {

namespace {

struct PassSource {
    const char* file;
    const char* defines;
};

struct ShaderRecipe {
    const char* name;
    PassSource passes[2];
    int passCount;
    int scenePass;
    StencilMode stencil;
};

// The game's materials and what each draws. "PaintStroke" pass 0 bakes level
// positions into a paint texture; camera passes use its pass 1.
constexpr ShaderRecipe kShaders[] = {
    {"Sprite", {{"Sprite.glsl", ""}, {}}, 1, 0, StencilMode::None},
    {"Dot", {{"Dot.glsl", ""}, {}}, 1, 0, StencilMode::None},
    {"OutlineReveal", {{"Outline.glsl", "#define REVEAL 1\n"}, {}}, 1, 0, StencilMode::None},
    {"OutlineDecor", {{"Outline.glsl", ""}, {}}, 1, 0, StencilMode::None},
    {"AreaPaint", {{"Area.glsl", ""}, {}}, 1, 0, StencilMode::None},
    {"AreaMask", {{"Area.glsl", ""}, {}}, 1, 0, StencilMode::WriteMask},
    {"Pattern", {{"Pattern.glsl", ""}, {}}, 1, 0, StencilMode::None},
    {"PaintStroke", {{"PaintStroke.glsl", "#define BAKE 1\n"}, {"PaintStroke.glsl", ""}}, 2, 1, StencilMode::None},
    {"PaintStrokeMasked", {{"PaintStroke.glsl", "#define BAKE 1\n"}, {"PaintStroke.glsl", ""}}, 2, 1,
     StencilMode::InsideMask},
    {"UI", {{"UI.glsl", ""}, {}}, 1, 0, StencilMode::None},
    {"UIText", {{"UI.glsl", "#define TEXT 1\n"}, {}}, 1, 0, StencilMode::None},
};

constexpr const char* kFallback = "Sprite";

bool AllBuilt(const GlShaderLibrary::Entry* e) {
    if (!e || e->passes.empty()) return false;
    for (const auto& p : e->passes)
        if (!p) return false;
    return true;
}

const ShaderRecipe* FindRecipe(std::string_view name) {
    for (const ShaderRecipe& s : kShaders)
        if (name == s.name) return &s;
    return nullptr;
}

std::string Assemble(const char* stageDefine, const char* defines, std::string_view body) {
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
    for (const ShaderRecipe& s : kShaders) names.emplace_back(s.name);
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
        it = entries.emplace(e->name, std::move(e)).first;
    }
    Entry& entry = *it->second;
    if (!entry.built) Build(entry);
    return &entry;
}

void GlShaderLibrary::Build(Entry& entry) {
    entry.built = true;
    const ShaderRecipe* recipe = FindRecipe(entry.name);
    for (int i = 0; i < recipe->passCount; ++i) {
        const PassSource& pass = recipe->passes[i];
        std::string_view body = EmbeddedShaders::Find(pass.file);
        std::unique_ptr<GlProgram> program;
        if (body.empty()) {
            Log::Error(std::string("Shader source ") + pass.file + " is not built in");
        } else {
            std::string log;
            const std::string label = entry.name + " pass " + std::to_string(i);
            program = GlProgram::Build(label, Assemble("#define VERTEX 1\n", pass.defines, body),
                                       Assemble("#define FRAGMENT 1\n", pass.defines, body), log);
            ++builds;
            if (!program) Log::Error("Shader " + log);
        }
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
    bindings[shader.get()] = Binding{shader, entry};
    return entry;
}

bool GlShaderLibrary::WarmUp() {
    bool ok = true;
    for (const ShaderRecipe& s : kShaders) {
        ok = AllBuilt(ByName(s.name)) && ok;
    }
    return ok;
}

void GlShaderLibrary::Clear() {
    bindings.clear();
    entries.clear();
}

} // namespace eng
