/*
 * Forwards immediate drawing calls to the current engine's render system and its backend. SetPass
 * must come before DrawMeshNow; its choice is kept in file-level state and serves every later draw
 * until replaced.
 */
#include "engine/render/Graphics.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"

namespace eng {

namespace {
const Material* passMaterial = nullptr;
int passIndex = 0;
RenderSystem& Sys() { return Engine::Current().GetSystem<RenderSystem>(); }
} // namespace

void Graphics::SetRenderTarget(RenderTexture* target) { Sys().SetRenderTarget(target); }
RenderTexture* Graphics::GetRenderTarget() { return Sys().RenderTarget(); }
void Graphics::ClearColor(Color color) { Sys().Backend().ClearColor(color); }

void Graphics::SetPass(const Material& material, int pass) {
    // Only the address is kept, so the material must outlive the draws that use it.
    passMaterial = &material;
    passIndex = pass;
}

void Graphics::DrawMeshNow(const Mesh& mesh, const Matrix4& model) {
    if (!passMaterial) {
        Log::Error("Graphics::DrawMeshNow without SetPass");
        return;
    }
    Sys().Backend().DrawMeshNow(mesh, *passMaterial, passIndex, model);
}

} // namespace eng
