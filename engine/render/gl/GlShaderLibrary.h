#pragma once
#include "engine/render/Material.h"
#include "engine/render/gl/GlProgram.h"
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class Shader;

// Maps shader names to GL programs: the engine's own (built-in GLSL) and the
// recipes a game registers (ShaderRecipes). Programs are built the first time
// a shader is drawn. A name the library
// does not know draws as "Sprite" (said once per name in the log).
class GlShaderLibrary {
public:
    struct Entry {
        std::string name;
        std::vector<std::unique_ptr<GlProgram>> passes; // nullptr where building failed
        int scenePass = 0;                              // what camera passes draw
        StencilMode stencil = StencilMode::None;        // used when the material asks for none
        bool built = false;
    };

    GlShaderLibrary();
    ~GlShaderLibrary();
    GlShaderLibrary(const GlShaderLibrary&) = delete;
    GlShaderLibrary& operator=(const GlShaderLibrary&) = delete;

    // The entry drawing this shader (its own, or the fallback's); nullptr only
    // when even the fallback cannot be built.
    const Entry* Resolve(const std::shared_ptr<Shader>& shader);
    // The program of a pass (an out-of-range pass uses the last one).
    static GlProgram* Program(const Entry& entry, int pass);

    // Builds every known shader now; false when any fails (each failure logged).
    bool WarmUp();
    static bool IsKnown(std::string_view name);
    static std::vector<std::string> KnownNames();

    // Counts programs built so far (each build changes the bound program).
    int BuildCount() const { return builds; }
    // Drops every program (the context is going away).
    void Clear();

private:
    Entry* ByName(std::string_view name);
    void Build(Entry& entry);

    std::unordered_map<std::string, std::unique_ptr<Entry>> entries;
    struct Binding {
        std::shared_ptr<Shader> keep; // holds the shader so its address stays unique
        const Entry* entry = nullptr;
    };
    std::unordered_map<const Shader*, Binding> bindings;
    std::unordered_set<std::string> warned;
    int builds = 0;
};

} // namespace eng
