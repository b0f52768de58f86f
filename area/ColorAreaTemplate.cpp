/*
 * Builds the materials for a paintable area and a template whose callback assembles its objects.
 * CreateAssets makes the materials once, falling back on CreatePatternTexture when it is given no
 * texture. Create passes them to a callback that puts a filter and renderer on the root and on two
 * children, then hands the ColorArea pointers to those renderers and three of the materials. The
 * temporary stroke and pattern materials reach the area only through their renderers.
 */
#include "area/ColorAreaTemplate.h"
#include "area/ColorArea.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"

using eng::Material;

namespace {

eng::MeshRenderer* AddMeshRenderer(eng::GameObject& go, const std::shared_ptr<Material>& material) {
    go.AddComponent<eng::MeshFilter>();
    eng::MeshRenderer* r = go.AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterial(material);
    return r;
}

} // namespace

std::shared_ptr<eng::Texture> ColorAreaTemplate::CreatePatternTexture() {
    constexpr int kSide = 32;
    constexpr int kPeriod = 8;
    auto texture = std::make_shared<eng::Texture2D>(kSide, kSide);
    texture->name = "AreaPattern";
    texture->wrapMode = eng::WrapMode::Repeat;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // At x + y = 7 the pixel is clear, at 8 and 9 it is line. Column 31 of row 0 gives 7,
            // and the next tile's column 0 gives 0, just as 32 would.
            const bool line = (x + y) % kPeriod < 2; // side divisible by the period, so it tiles
            texture->SetPixel(x, y, line ? eng::Color{0.55f, 0.55f, 0.55f, 0.6f} : eng::Color::Clear());
        }
    texture->Apply();
    return texture;
}

ColorAreaTemplate::Assets ColorAreaTemplate::CreateAssets(std::shared_ptr<eng::Texture> patternTexture) {
    Assets a;
    a.colorMaterial = std::make_shared<Material>("AreaPaint", "AreaColor");
    a.colorStencilMaskMaterial = std::make_shared<Material>("AreaMask", "AreaColorMask");
    a.colorStencilMaskMaterial->stencil = eng::StencilMode::WriteMask;
    a.drawMaterial = std::make_shared<Material>("PaintStroke", "AreaDraw");
    a.tempDrawMaterial = std::make_shared<Material>("PaintStroke", "AreaTempDraw");
    // Needs its own material beside drawMaterial: the stencil mode set here must not apply to
    // strokes drawn with that one.
    a.tempDrawMaterial->stencil = eng::StencilMode::InsideMask;
    a.patternMaterial = std::make_shared<Material>("Pattern", "AreaPattern");
    a.patternMaterial->SetTexture("_MainTex", patternTexture ? std::move(patternTexture) : CreatePatternTexture());
    a.patternMaterial->SetVector("_MainTex_ST", {1.0f, 1.0f, 0.0f, 0.0f});
    a.patternMaterial->SetFloat("_Alpha", 0.0f);
    return a;
}

eng::Template ColorAreaTemplate::Create(const Assets& assets) {
    // Captured by value, so the callback holds its own references and the materials outlive the
    // caller's Assets.
    return eng::Template("ColorArea", [assets](eng::GameObject& root) {
        eng::MeshRenderer* areaRenderer = AddMeshRenderer(root, assets.colorMaterial);
        eng::GameObject* pattern = eng::GameObject::Create("Pattern", &root);
        eng::MeshRenderer* patternRenderer = AddMeshRenderer(*pattern, assets.patternMaterial);
        eng::GameObject* temp = eng::GameObject::Create("TempDraw", &root);
        eng::MeshRenderer* tempRenderer = AddMeshRenderer(*temp, assets.tempDrawMaterial);

        ColorArea* area = root.AddComponent<ColorArea>();
        area->meshRenderer = areaRenderer;
        area->patternRenderer = patternRenderer;
        area->tempDrawMeshRenderer = tempRenderer;
        area->colorMaterial = assets.colorMaterial;
        area->colorStencilMaskMaterial = assets.colorStencilMaskMaterial;
        area->drawMaterial = assets.drawMaterial;
    });
}
