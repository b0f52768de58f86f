/*
 * Compiles a vertex and a fragment shader, links them and records what the linked program expects.
 * Build returns a program only when both stages and the link succeed; otherwise it deletes what it
 * made and leaves the reason in the log. Introspect then lists the active uniforms once, matching
 * names to property ids, fallback values and texture units, so a draw works from that list without
 * asking GL again.
 */
#include "engine/render/gl/GlProgram.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlFunctions.h"

namespace eng {

using namespace gl;

namespace {

// Returns 0 on failure, which GL does not use as a shader name, and appends to the log so that
// messages from both stages can stand together.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
    auto& f = GL();
    GLuint s = f.CreateShader(stage);
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    f.ShaderSource(s, 1, &text, &length);
    f.CompileShader(s);
    GLint ok = 0;
    f.GetShaderiv(s, COMPILE_STATUS, &ok);
    if (!ok) {
        GLint size = 0;
        f.GetShaderiv(s, INFO_LOG_LENGTH, &size);
        // At least one byte, so there is a buffer to pass even when the driver reports an empty
        // log.
        std::string info(static_cast<size_t>(size > 1 ? size : 1), '\0');
        f.GetShaderInfoLog(s, size, nullptr, info.data());
        log += (stage == VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(info.c_str());
        f.DeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

Vec4 GlProgram::DefaultValue(std::string_view name, const Defaults& defaults) {
    // The program's own defaults are searched first, so they can replace the built-in values for
    // _Color and _MainTex_ST below.
    for (const auto& [property, value] : defaults)
        if (property == name) return value;
    if (name == "_Color") return {1, 1, 1, 1};
    if (name == "_MainTex_ST") return {1, 1, 0, 0};
    return {};
}

std::unique_ptr<GlProgram> GlProgram::Build(std::string_view label, const std::string& vertexSource,
                                            const std::string& fragmentSource, std::string& log,
                                            const Defaults& defaults) {
    auto& f = GL();
    log.clear();
    GLuint vs = CompileStage(VERTEX_SHADER, vertexSource, log);
    GLuint fs = CompileStage(FRAGMENT_SHADER, fragmentSource, log);
    // Checked after both stages have been tried, so one failed build reports the errors of both.
    if (!vs || !fs) {
        if (vs) f.DeleteShader(vs);
        if (fs) f.DeleteShader(fs);
        log = std::string(label) + ": " + log;
        return nullptr;
    }
    GLuint program = f.CreateProgram();
    f.AttachShader(program, vs);
    f.AttachShader(program, fs);
    f.LinkProgram(program);
    // Attached shaders are just flagged here; GL frees them when the program that holds them is
    // deleted.
    f.DeleteShader(vs);
    f.DeleteShader(fs);
    GLint ok = 0;
    f.GetProgramiv(program, LINK_STATUS, &ok);
    if (!ok) {
        GLint size = 0;
        f.GetProgramiv(program, INFO_LOG_LENGTH, &size);
        std::string info(static_cast<size_t>(size > 1 ? size : 1), '\0');
        f.GetProgramInfoLog(program, size, nullptr, info.data());
        log = std::string(label) + ": link: " + info.c_str();
        f.DeleteProgram(program);
        return nullptr;
    }
    std::unique_ptr<GlProgram> p(new GlProgram());
    p->id = program;
    p->Introspect(defaults);
    return p;
}

GlProgram::~GlProgram() {
    if (id && GL().IsLoaded()) GL().DeleteProgram(id);
}

void GlProgram::Introspect(const Defaults& defaults) {
    auto& f = GL();
    viewProjLocation = f.GetUniformLocation(id, "sb_ViewProj");
    modelLocation = f.GetUniformLocation(id, "sb_Model");
    opacityLocation = f.GetUniformLocation(id, "sb_Opacity");
    for (float& v : lastModel.m) v = 0.0f;
    lastViewProj = lastModel;

    GLint count = 0;
    f.GetProgramiv(id, ACTIVE_UNIFORMS, &count);
    // Uniform1i writes to the program in use, so it must be bound before the sampler units are
    // set. It stays bound afterwards, and the backend has to allow for that.
    f.UseProgram(id);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        f.GetActiveUniform(id, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        std::string_view n(name, static_cast<size_t>(length));
        // The sb_ uniforms are set by the backend through the locations above, and gl_ names
        // belong to GLSL, so neither is a material property.
        if (n.starts_with("sb_") || n.starts_with("gl_")) continue;
        Uniform u;
        u.propertyId = Shader::PropertyToID(n);
        u.location = f.GetUniformLocation(id, name);
        u.type = type;
        u.fallback = DefaultValue(n, defaults);
        if (type == SAMPLER_2D) {
            // Units are handed out in the order samplers are found, 0, then 1, and stay fixed; a
            // draw then needs only to bind textures to them.
            u.textureUnit = samplers++;
            f.Uniform1i(u.location, u.textureUnit);
        }
        uniforms.push_back(u);
    }
}

const GlProgram::Uniform* GlProgram::FindUniform(int propertyId) const {
    for (const Uniform& u : uniforms)
        if (u.propertyId == propertyId) return &u;
    return nullptr;
}

} // namespace eng
