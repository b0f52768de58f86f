/*
 * Keeps a renderer registered with the render system from Awake to OnDestroy, and copies its
 * shared material when a private one is first asked for.
 */
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"

namespace eng {

namespace {
uint64_t nextRendererSerial = 1;
}

Renderer::Renderer() : serial(nextRendererSerial++) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material = std::move(m);
    // Makes the next GetMaterial copy the new material, so edits do not reach its other users.
    ownsMaterial = false;
}

Material* Renderer::GetMaterial() {
    if (!material) return nullptr;
    if (!ownsMaterial) {
        material = std::make_shared<Material>(*material);
        ownsMaterial = true;
    }
    return material.get();
}

void Renderer::Awake() {
    GetEngine().GetSystem<RenderSystem>().AddRenderer(this);
    registered = true;
}

void Renderer::OnDestroy() {
    if (registered) GetEngine().GetSystem<RenderSystem>().RemoveRenderer(this);
    registered = false;
}

} // namespace eng
