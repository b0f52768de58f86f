/*
 * Keeps property values in a flat list with at most one entry per id, searched from the front.
 * Setters go through Slot, which finds or appends the entry and stamps its kind. Getters go
 * through Find and check that kind, so a texture is not read as a number, nor a number as a
 * texture. Setting an owned texture empties the pooled handle, and the other way round.
 */
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/RenderTexture.h"

namespace eng {

const Texture* MaterialProperty::Sampled() const {
    if (kind != PropertyKind::Texture) return nullptr;
    if (texture) return texture.get();
    return pooled.Get();
}

const MaterialProperty* MaterialPropertyBlock::Find(int id) const {
    for (const auto& p : props)
        if (p.id == id) return &p;
    return nullptr;
}

// The reference points into the vector, so it must be used before another property is added:
// push_back may move the entries. A reused entry changes only its kind here; the caller writes the
// fields that go with it.
MaterialProperty& MaterialPropertyBlock::Slot(int id, PropertyKind kind) {
    for (auto& p : props)
        if (p.id == id) {
            p.kind = kind;
            return p;
        }
    props.push_back(MaterialProperty{id, kind, {}, nullptr, {}});
    return props.back();
}

// The unused parts are zeroed, so a float of 2 reads back through GetVector as (2, 0, 0, 0).
void MaterialPropertyBlock::SetFloat(int id, float v) { Slot(id, PropertyKind::Float).value = {v, 0, 0, 0}; }
void MaterialPropertyBlock::SetVector(int id, Vec4 v) { Slot(id, PropertyKind::Vector).value = v; }
void MaterialPropertyBlock::SetTexture(int id, std::shared_ptr<Texture> t) {
    MaterialProperty& p = Slot(id, PropertyKind::Texture);
    p.texture = std::move(t);
    p.pooled = {};
}

void MaterialPropertyBlock::SetTexture(int id, const RenderTextureHandle& pooled) {
    MaterialProperty& p = Slot(id, PropertyKind::Texture);
    p.texture = nullptr;
    p.pooled = pooled;
}

// A vector read as a float gives its x: (3, 4, 5, 6) reads as 3.
float MaterialPropertyBlock::GetFloat(int id, float fallback) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind != PropertyKind::Texture ? p->value.x : fallback;
}

Vec4 MaterialPropertyBlock::GetVector(int id, Vec4 fallback) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind != PropertyKind::Texture ? p->value : fallback;
}

Color MaterialPropertyBlock::GetColor(int id, Color fallback) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind != PropertyKind::Texture ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : fallback;
}

std::shared_ptr<Texture> MaterialPropertyBlock::GetTexture(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Texture ? p->texture : nullptr;
}

RenderTextureHandle MaterialPropertyBlock::GetTextureHandle(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Texture ? p->pooled : RenderTextureHandle{};
}

const Texture* MaterialPropertyBlock::GetSampledTexture(int id) const {
    const MaterialProperty* p = Find(id);
    return p ? p->Sampled() : nullptr;
}

} // namespace eng
