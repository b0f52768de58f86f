#pragma once
#include "engine/core/Matrix4.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/scene/Component.h"
#include <memory>

namespace eng {

class Mesh;
class Texture;

// Base of everything drawn in a camera pass, ordered by sortingOrder, then by
// creation. The material is shared until GetMaterial() makes this renderer
// its own copy (after which the shared slot holds that copy).
class Renderer : public Component {
public:
    Renderer();

    int sortingOrder = 0;
    // May share one draw with its neighbours in draw order that have the same
    // material and main texture, no property block, and, like this one, a
    // matrix that only moves (the vertices are moved on the CPU, which gives
    // the same positions as the shader would).
    bool batchable = false;

    const std::shared_ptr<Material>& GetSharedMaterial() const { return material; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy, made on the first call.
    Material* GetMaterial();
    bool HasOwnMaterial() const { return ownsMaterial; }

    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = overrides; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) { overrides = block; }
    const MaterialPropertyBlock& PropertyBlock() const { return overrides; }

    // Geometry of this frame; nullptr draws nothing.
    virtual const Mesh* DrawMesh() = 0;
    virtual Matrix4 DrawMatrix() const { return transform().LocalToWorld(); }
    virtual const Texture* MainTexture() const { return nullptr; }

    uint64_t Serial() const { return serial; }

    void Awake() final;
    void OnDestroy() final;

private:
    std::shared_ptr<Material> material;
    MaterialPropertyBlock overrides;
    uint64_t serial;
    bool ownsMaterial = false;
    bool registered = false;
};

} // namespace eng
