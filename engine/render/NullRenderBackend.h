#pragma once
#include "engine/render/RenderBackend.h"
#include <string>
#include <vector>

namespace eng {

enum class RenderCommandKind {
    BeginFrame,
    BeginPass,
    Draw,
    EndFrame,
    SetTarget,
    Clear,
    DrawNow,
    CreateTarget,
    ReleaseTarget
};

struct RenderCommand {
    RenderCommandKind kind = RenderCommandKind::Draw;
    const void* mesh = nullptr;
    const void* material = nullptr;
    const RenderTexture* target = nullptr;
    std::string shader;
    Color color{}; // Clear: the colour; DrawNow: the material's "_Color"
    size_t vertexCount = 0;
    size_t indexCount = 0;
    int sortingOrder = 0;
    int pass = 0;
    float opacity = 1.0f;                 // Draw: the item's opacity
    const Texture* mainTexture = nullptr; // Draw: the item's main texture
};

// Draws nothing. Counts always; records every command while `recording` is on,
// so logic tests can check what would have been drawn.
class NullRenderBackend : public RenderBackend {
public:
    const char* Name() const override { return "null"; }

    void BeginFrame(int w, int h) override;
    void BeginPass(const Matrix4& viewProjection, RenderTexture* target, bool clear, Color clearColor,
                   Rect viewport) override;
    void Draw(const DrawItem& item) override;
    void EndFrame() override;
    void SetRenderTarget(RenderTexture* target) override;
    void ClearColor(Color color) override;
    void DrawMeshNow(const Mesh& mesh, const Material& material, int pass, const Matrix4& model) override;
    bool CreateRenderTexture(RenderTexture& texture) override;
    void ReleaseRenderTexture(RenderTexture& texture) override;

    bool recording = false;
    std::vector<RenderCommand> commands;
    int drawsThisFrame = 0;
    int drawsLastFrame = 0;
    int liveTargets = 0;
    RenderTexture* currentTarget = nullptr;

private:
    void Record(RenderCommand c);
};

} // namespace eng
