#pragma once
#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Rect.h"
#include <cstdint>
#include <vector>

namespace eng {

class Mesh;
class Material;
class MaterialPropertyBlock;
class RenderTexture;
class Texture;

// One thing to draw in a camera pass.
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const MaterialPropertyBlock* overrides = nullptr; // wins over the material's values
    const Texture* mainTexture = nullptr;             // a sprite's texture, wins over "_MainTex"
    Matrix4 model{};
    int sortingOrder = 0;
    float opacity = 1.0f; // multiplies the output alpha (canvas groups)
};

// What a renderer backend must do. The render system decides what and in
// which order; the backend only turns it into pixels (or records it).
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* Name() const = 0;

    virtual void BeginFrame(int screenWidth, int screenHeight) = 0;
    // target nullptr = the screen; viewport in target pixels.
    virtual void BeginPass(const Matrix4& viewProjection, RenderTexture* target, bool clear, Color clearColor,
                           Rect viewport) = 0;
    virtual void Draw(const DrawItem& item) = 0;
    virtual void EndPass() {}
    virtual void EndFrame() = 0;

    // Immediate drawing, outside camera passes.
    virtual void SetRenderTarget(RenderTexture* target) = 0;
    virtual void ClearColor(Color color) = 0;
    virtual void DrawMeshNow(const Mesh& mesh, const Material& material, int pass, const Matrix4& model) = 0;

    virtual bool CreateRenderTexture(RenderTexture& texture) = 0;
    virtual void ReleaseRenderTexture(RenderTexture& texture) = 0;

    // RGBA8 rows bottom-up of the given target (nullptr = screen). False when unsupported.
    virtual bool ReadPixels(RenderTexture* /*source*/, int /*x*/, int /*y*/, int /*w*/, int /*h*/,
                            std::vector<uint8_t>& /*rgba*/) {
        return false;
    }
};

} // namespace eng
