/*
 * Pairs a shared shader with the values, blend mode, stencil use and queue number of one material.
 * Setters and getters by id pass straight to the property block. The setters by name first turn
 * the name into an id through Shader::PropertyToID, so both ways reach the same entry. Copying
 * shares the shader but duplicates the block, after which setting a value on one material leaves
 * the other's as it was.
 */
#pragma once
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Shader.h"
#include <memory>
#include <string>

namespace eng {

enum class BlendMode { Alpha, Additive, Opaque };
// How a material uses the stencil buffer: WriteMask marks the pixels it
// covers; InsideMask draws only where the mark is.
enum class StencilMode { None, WriteMask, InsideMask };

// A shader plus its values. Copyable: a renderer's own material is a copy of
// the shared one, so writes to it show on that renderer only.
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    explicit Material(std::string_view shaderName, std::string name = {});
    Material(const Material& other);
    // Assignment is off, so a material keeps the uid and shader it was made with.
    Material& operator=(const Material&) = delete;

    std::string name;
    BlendMode blend = BlendMode::Alpha;
    StencilMode stencil = StencilMode::None;
    int renderQueue = 3000;

    // Needs a shader that is not null, since it dereferences without a check; ShaderPtr can be
    // tested first.
    const Shader& GetShader() const { return *shader; }
    const std::shared_ptr<Shader>& ShaderPtr() const { return shader; }

    void SetFloat(int id, float v) { values.SetFloat(id, v); }
    void SetVector(int id, Vec4 v) { values.SetVector(id, v); }
    void SetColor(int id, Color c) { values.SetColor(id, c); }
    void SetTexture(int id, std::shared_ptr<Texture> t) { values.SetTexture(id, std::move(t)); }
    void SetTexture(int id, const RenderTextureHandle& pooled) { values.SetTexture(id, pooled); }
    // An id that is missing or holds a texture gives the block's defaults: 0 for a float, white
    // for a colour.
    float GetFloat(int id) const { return values.GetFloat(id); }
    Vec4 GetVector(int id) const { return values.GetVector(id); }
    Color GetColor(int id) const { return values.GetColor(id); }
    // Null for a pooled texture too; GetSampledTexture covers both kinds.
    std::shared_ptr<Texture> GetTexture(int id) const { return values.GetTexture(id); }
    RenderTextureHandle GetTextureHandle(int id) const { return values.GetTextureHandle(id); }
    const Texture* GetSampledTexture(int id) const { return values.GetSampledTexture(id); }
    bool HasProperty(int id) const { return values.HasProperty(id); }

    // Looks the name up on every call; code that sets a value often can keep the id and use the
    // overload above.
    void SetFloat(std::string_view n, float v) { SetFloat(Shader::PropertyToID(n), v); }
    void SetColor(std::string_view n, Color c) { SetColor(Shader::PropertyToID(n), c); }
    void SetVector(std::string_view n, Vec4 v) { SetVector(Shader::PropertyToID(n), v); }
    void SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
        SetTexture(Shader::PropertyToID(n), std::move(t));
    }
    void SetTexture(std::string_view n, const RenderTextureHandle& pooled) {
        SetTexture(Shader::PropertyToID(n), pooled);
    }

    const MaterialPropertyBlock& Values() const { return values; }
    uint64_t Uid() const { return uid; }

private:
    std::shared_ptr<Shader> shader;
    MaterialPropertyBlock values;
    uint64_t uid;
};

} // namespace eng
