#pragma once
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/spline/Spline.h"
#include <memory>
#include <vector>

// Root of a level template: the template's splines and sprites by role.
class LevelController : public eng::Component {
public:
    std::shared_ptr<eng::Sprite> icon;                 // shown on the play screen
    bool useColorBound = false;                        // areas get a bounding polygon and the pencil stays inside it
    std::vector<eng::Ref<eng::Spline>> outlineSplines; // in tracing order
    std::vector<eng::Ref<eng::Spline>> colorSplines;   // in colouring order; with ColorAreaPoints = colourable
    std::vector<eng::Ref<eng::Spline>> decorOutlineSplines; // shown finished once colouring begins
    std::vector<eng::Ref<eng::SpriteRenderer>> decorSpriteRenderers;
};
