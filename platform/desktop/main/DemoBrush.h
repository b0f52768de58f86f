#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <vector>

class ColorArea;

// Rubs a colour area along a path by itself, as a finger would, then holds
// the result for a moment, resets the area and starts over.
class DemoBrush : public eng::Component {
public:
    eng::Ref<ColorArea> area;
    std::vector<eng::Vec2> path;
    float speed = 26.0f; // units per second
    float hold = 2.0f;

    void Update() override;

private:
    eng::Vec2 At(float distance) const;

    float travelled = 0.0f;
    float held = 0.0f;
};
