/*
 * Turns render calls into counters and, while recording is on, into a list of commands in call
 * order. BeginFrame zeroes the draw count, Draw raises it and EndFrame copies it to
 * drawsLastFrame. SetRenderTarget picks the target that later ClearColor and DrawMeshNow calls
 * refer to; BeginPass records its own target and leaves that one unchanged.
 */
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

namespace eng {

namespace {
const int kColorId = Shader::PropertyToID("_Color");

RenderCommand Make(RenderCommandKind kind) {
    RenderCommand c;
    c.kind = kind;
    return c;
}
} // namespace

// BeginFrame does not empty the list, so commands from several frames add up until the owner
// clears it.
void NullRenderBackend::Record(RenderCommand c) {
    if (recording) commands.push_back(std::move(c));
}

void NullRenderBackend::BeginFrame(int, int) {
    drawsThisFrame = 0;
    Record(Make(RenderCommandKind::BeginFrame));
}

void NullRenderBackend::BeginPass(const Matrix4&, RenderTexture* target, bool clear, Color clearColor, Rect) {
    RenderCommand c;
    c.kind = RenderCommandKind::BeginPass;
    c.target = target;
    // A pass that does not clear is recorded with Color::Clear() and its clearColor is dropped.
    c.color = clear ? clearColor : Color::Clear();
    Record(std::move(c));
}

void NullRenderBackend::Draw(const DrawItem& item) {
    ++drawsThisFrame;
    if (!recording) return;
    RenderCommand c;
    c.kind = RenderCommandKind::Draw;
    // The pointers are not owned, so the mesh or material may be gone when the list is read. The
    // shader name and counts are copies and stay readable.
    c.mesh = item.mesh;
    c.material = item.material;
    c.shader = item.material ? item.material->GetShader().Name() : std::string();
    c.vertexCount = item.mesh ? item.mesh->VertexCount() : 0;
    c.indexCount = item.mesh ? item.mesh->IndexCount() : 0;
    c.sortingOrder = item.sortingOrder;
    c.opacity = item.opacity;
    c.mainTexture = item.mainTexture;
    Record(std::move(c));
}

void NullRenderBackend::EndFrame() {
    drawsLastFrame = drawsThisFrame;
    Record(Make(RenderCommandKind::EndFrame));
}

void NullRenderBackend::SetRenderTarget(RenderTexture* target) {
    currentTarget = target;
    RenderCommand c;
    c.kind = RenderCommandKind::SetTarget;
    c.target = target;
    Record(std::move(c));
}

void NullRenderBackend::ClearColor(Color color) {
    RenderCommand c;
    c.kind = RenderCommandKind::Clear;
    c.target = currentTarget;
    c.color = color;
    Record(std::move(c));
}

void NullRenderBackend::DrawMeshNow(const Mesh& mesh, const Material& material, int pass, const Matrix4&) {
    // Counted on the target instead of in drawsThisFrame, which only Draw raises; with no target
    // set, nothing is counted.
    if (currentTarget) ++currentTarget->drawCount;
    if (!recording) return;
    RenderCommand c;
    c.kind = RenderCommandKind::DrawNow;
    c.mesh = &mesh;
    c.material = &material;
    c.color = material.GetColor(kColorId);
    c.shader = material.GetShader().Name();
    c.target = currentTarget;
    c.vertexCount = mesh.VertexCount();
    c.indexCount = mesh.IndexCount();
    c.pass = pass;
    Record(std::move(c));
}

// Reports success each time. Each call needs a matching ReleaseRenderTexture for liveTargets to
// come back to 0.
bool NullRenderBackend::CreateRenderTexture(RenderTexture& texture) {
    ++liveTargets;
    RenderCommand c;
    c.kind = RenderCommandKind::CreateTarget;
    c.target = &texture;
    Record(std::move(c));
    return true;
}

void NullRenderBackend::ReleaseRenderTexture(RenderTexture& texture) {
    --liveTargets;
    // Without this, a later DrawMeshNow would write drawCount through a pointer to a released
    // texture.
    if (currentTarget == &texture) currentTarget = nullptr;
    RenderCommand c;
    c.kind = RenderCommandKind::ReleaseTarget;
    c.target = &texture;
    Record(std::move(c));
}

} // namespace eng
