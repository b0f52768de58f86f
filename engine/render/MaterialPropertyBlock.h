#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec4.h"
#include "engine/render/RenderTextureHandle.h"
#include "engine/render/Texture.h"
#include <memory>
#include <vector>

namespace eng {

enum class PropertyKind { Float, Vector, Texture };

struct MaterialProperty {
    int id = 0;
    PropertyKind kind = PropertyKind::Float;
    Vec4 value{};                     // a float in x; a colour as (r, g, b, a)
    std::shared_ptr<Texture> texture; // for PropertyKind::Texture: one the value owns a share of
    RenderTextureHandle pooled;       // or one lent by the pool, empty once given back

    // What a draw samples: the owned texture, the pooled one while lent, else nullptr.
    const Texture* Sampled() const;
};

// Values by property id. Used for a material's own values and for the
// per-renderer overrides that win over them.
class MaterialPropertyBlock {
public:
    void SetFloat(int id, float v);
    void SetVector(int id, Vec4 v);
    void SetColor(int id, Color c) { SetVector(id, {c.r, c.g, c.b, c.a}); }
    void SetTexture(int id, std::shared_ptr<Texture> t);
    void SetTexture(int id, const RenderTextureHandle& pooled);

    bool HasProperty(int id) const { return Find(id) != nullptr; }
    float GetFloat(int id, float fallback = 0.0f) const;
    Vec4 GetVector(int id, Vec4 fallback = {}) const;
    Color GetColor(int id, Color fallback = Color::White()) const;
    // An owned texture only; nullptr for a pooled one.
    std::shared_ptr<Texture> GetTexture(int id) const;
    RenderTextureHandle GetTextureHandle(int id) const;
    // What a draw would sample for the property now (see MaterialProperty::Sampled).
    const Texture* GetSampledTexture(int id) const;

    const MaterialProperty* Find(int id) const;
    const std::vector<MaterialProperty>& Properties() const { return props; }
    bool IsEmpty() const { return props.empty(); }
    void Clear() { props.clear(); }

private:
    MaterialProperty& Slot(int id, PropertyKind kind);
    std::vector<MaterialProperty> props;
};

} // namespace eng
