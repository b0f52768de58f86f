#pragma once
#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"

namespace eng {

class Material;
class Mesh;
class RenderTexture;

// Immediate drawing into the current render target, outside camera passes.
class Graphics {
public:
    static void SetRenderTarget(RenderTexture* target); // nullptr = the screen
    static RenderTexture* GetRenderTarget();
    static void ClearColor(Color color);
    // Chooses the material pass the next DrawMeshNow uses.
    static void SetPass(const Material& material, int pass);
    static void DrawMeshNow(const Mesh& mesh, const Matrix4& model = Matrix4::Identity());
};

} // namespace eng
