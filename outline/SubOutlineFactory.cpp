/*
 * Builds strokes in two stages. CreateTemplate first fills in the materials and dot sprite that
 * the settings left empty, then returns a template whose builder lambda holds those shared
 * pointers by copy, so strokes made from one template refer to the same resources. A run of the
 * builder adds the line, the guide child and two inactive dots to the root, and adds SubOutline
 * last, when the dots it has to point at already exist.
 */
#include "outline/SubOutlineFactory.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "outline/DotLineGenerator.h"
#include "outline/SubOutline.h"

std::shared_ptr<eng::Sprite> SubOutlineFactory::MakeDotSprite(float worldSize) {
    constexpr int kPixels = 16;
    auto texture = std::make_shared<eng::Texture2D>(kPixels, kPixels);
    texture->Fill(eng::Color::White());
    texture->name = "Dot";
    // Pixels per unit: a width of 2 gives 16 / 2 = 8, so the 16 pixels span 2 units. A zero,
    // negative or NaN width takes the fixed value instead of dividing by it.
    const float ppu = worldSize > 0.0f ? static_cast<float>(kPixels) / worldSize : 100.0f;
    auto sprite = eng::Sprite::FromTexture(texture, ppu);
    sprite->name = "Dot";
    return sprite;
}

// The settings come by value, so filling the gaps leaves the caller's struct as it was.
eng::Template SubOutlineFactory::CreateTemplate(Settings s) {
    if (!s.lineMaterial) {
        s.lineMaterial = std::make_shared<eng::Material>("OutlineReveal", "Outline Line");
        s.lineMaterial->SetColor(SubOutline::shaderId_Color, s.lineColor);
        s.lineMaterial->SetFloat(SubOutline::shaderId_DrawUVDistance, 0.0f);
    }
    if (!s.dotMaterial) {
        // The dots carry the stroke's colour as their vertex colour.
        s.dotMaterial = std::make_shared<eng::Material>("Dot", "Outline Dot");
        s.dotMaterial->SetColor(SubOutline::shaderId_Color, eng::Color::White());
    }
    if (!s.guideMaterial) {
        s.guideMaterial = std::make_shared<eng::Material>("Dot", "Outline Guide");
        s.guideMaterial->SetColor(SubOutline::shaderId_Color, s.guideColor);
    }
    if (!s.dotSprite) s.dotSprite = MakeDotSprite(s.lineWidth);
    // Copied only after the default has been filled in, so the pointer is not null. It has to be a
    // copy: setting the reveal to 1 on the line material itself would show new strokes as already
    // drawn.
    auto drawn = std::make_shared<eng::Material>(*s.lineMaterial);
    drawn->name = s.lineMaterial->name + " (drawn)";
    drawn->SetFloat(SubOutline::shaderId_DrawUVDistance, 1.0f);

    // Strokes lie in world space, so lines, guides and dots may each share a draw.
    return eng::Template("SubOutline", [s, drawn](eng::GameObject& root) {
        auto* line = root.AddComponent<eng::LineRenderer>();
        line->SetSharedMaterial(s.lineMaterial);
        line->sortingOrder = s.sortingOrder;
        line->SetWidth(s.lineWidth, s.lineWidth);
        line->batchable = true;

        // Created before the dots because the guide has to be the root's first child.
        eng::GameObject* guide = eng::GameObject::Create("Guide", &root);
        auto* dots = guide->AddComponent<DotLineGenerator>();
        dots->radius = s.guideDotRadius;
        dots->padding = s.guidePadding;
        guide->AddComponent<eng::MeshFilter>();
        auto* guideRenderer = guide->AddComponent<eng::MeshRenderer>();
        guideRenderer->SetSharedMaterial(s.guideMaterial);
        // With the default order of 10 the guide sorts at 9, the line at 10 and the dots at 11.
        guideRenderer->sortingOrder = s.sortingOrder - 1;
        guideRenderer->batchable = true;

        auto makeDot = [&](const char* name) {
            eng::GameObject* go = eng::GameObject::Create(name, &root);
            auto* sr = go->AddComponent<eng::SpriteRenderer>();
            sr->SetSprite(s.dotSprite);
            sr->SetSharedMaterial(s.dotMaterial);
            sr->SetColor(s.lineColor);
            sr->sortingOrder = s.sortingOrder + 1;
            sr->batchable = true;
            go->SetActive(false);
            return sr;
        };
        eng::SpriteRenderer* start = makeDot("StartDot");
        eng::SpriteRenderer* head = makeDot("EndDot");

        auto* sub = root.AddComponent<SubOutline>();
        sub->radius = s.lineWidth;
        sub->startDot.Reset(start);
        sub->endDot.Reset(head);
        sub->drawnMaterial = drawn;
    });
}
