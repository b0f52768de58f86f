#pragma once
#include "engine/core/Matrix4.h"
#include "engine/core/Vec4.h"
#include "engine/render/gl/GlTypes.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

// A linked GLSL program with its uniforms resolved to engine property ids,
// so a draw finds each value by id without touching names.
class GlProgram {
public:
    struct Uniform {
        int propertyId = 0;
        gl::GLint location = -1;
        gl::GLenum type = 0;
        int textureUnit = -1; // samplers only
        Vec4 fallback{};      // used when neither overrides nor material set it
        Vec4 last{};          // last value uploaded, to skip repeats
        bool uploaded = false;
    };

    using Defaults = std::vector<std::pair<std::string, Vec4>>;

    // Compiles and links; nullptr with the compiler's words in `log` on failure.
    // `defaults` gives properties their value before a material sets them.
    static std::unique_ptr<GlProgram> Build(std::string_view label, const std::string& vertexSource,
                                            const std::string& fragmentSource, std::string& log,
                                            const Defaults& defaults = {});
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    gl::GLuint Id() const { return id; }
    std::vector<Uniform>& Uniforms() { return uniforms; }
    const std::vector<Uniform>& Uniforms() const { return uniforms; }
    const Uniform* FindUniform(int propertyId) const;
    int SamplerCount() const { return samplers; }

    // Built-in uniforms (-1 when the program does not use them).
    gl::GLint viewProjLocation = -1;
    gl::GLint modelLocation = -1;
    gl::GLint opacityLocation = -1;
    float lastOpacity = -1.0f;
    // Zero after linking, as GL starts every uniform at zero.
    Matrix4 lastViewProj{};
    Matrix4 lastModel{};

    // The value a property takes when nothing sets it: "_Color" white,
    // "_MainTex_ST" no tiling, then the program's own defaults, others zero.
    static Vec4 DefaultValue(std::string_view propertyName, const Defaults& defaults = {});

private:
    GlProgram() = default;
    void Introspect(const Defaults& defaults);

    gl::GLuint id = 0;
    std::vector<Uniform> uniforms;
    int samplers = 0;
};

} // namespace eng
