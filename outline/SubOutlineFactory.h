#pragma once
#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Template.h"
#include <memory>

// The default stroke template a MasterOutline instantiates per curve: the
// stroke object (LineRenderer + SubOutline), its first child the dotted guide
// (DotLineGenerator + MeshFilter + MeshRenderer), then the start and head dots
// (SpriteRenderer each, switched off until the stroke is drawn).
class SubOutlineFactory {
public:
    struct Settings {
        float lineWidth = 2.0f;       // SubOutline::radius; the dots are as wide
        float guideDotRadius = 0.45f; // half the side of a guide dot
        float guidePadding = 2.5f;    // wished spacing of guide dots
        eng::Color lineColor{0.16f, 0.16f, 0.18f, 1.0f};
        eng::Color guideColor{0.72f, 0.72f, 0.75f, 1.0f};
        int sortingOrder = 10; // guide one below, dots one above
        // Left empty, each is made once per template: the line on "OutlineReveal",
        // dots and guide on "Dot", the dot sprite a white square.
        std::shared_ptr<eng::Material> lineMaterial;
        std::shared_ptr<eng::Material> dotMaterial;
        std::shared_ptr<eng::Material> guideMaterial;
        std::shared_ptr<eng::Sprite> dotSprite;
    };

    static eng::Template CreateTemplate(Settings settings);
    static eng::Template CreateTemplate() { return CreateTemplate(Settings{}); }

    // A white square texture as a sprite `worldSize` units wide.
    static std::shared_ptr<eng::Sprite> MakeDotSprite(float worldSize);
};
