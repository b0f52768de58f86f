#pragma once
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Template.h"
#include <memory>

// The colour area template as an editor would author it: the area object with
// its mesh holder and renderer, a "Pattern" child and a "TempDraw" child with
// theirs, and the shared material assets wired into the ColorArea.
class ColorAreaTemplate {
public:
    // Shared by every area built from one template, as editor assets are.
    struct Assets {
        std::shared_ptr<eng::Material> colorMaterial;            // "AreaPaint", shows "_MainTex"
        std::shared_ptr<eng::Material> colorStencilMaskMaterial; // "AreaMask", marks the stencil
        std::shared_ptr<eng::Material> drawMaterial;             // "PaintStroke", bakes into the texture
        std::shared_ptr<eng::Material> tempDrawMaterial;         // "PaintStroke", only inside the mask
        std::shared_ptr<eng::Material> patternMaterial;          // "Pattern", tiled texture with "_Alpha"
    };

    // A null pattern texture gets the built-in hatching.
    static Assets CreateAssets(std::shared_ptr<eng::Texture> patternTexture = nullptr);
    static eng::Template Create(const Assets& assets);
    // Diagonal hatching that tiles seamlessly.
    static std::shared_ptr<eng::Texture> CreatePatternTexture();
};
