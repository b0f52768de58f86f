#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include <cstdint>
#include <vector>

// Marks a colour spline as an area the player colours, with what it offers.
// A colour spline without one is a decor area.
class ColorAreaPoints : public eng::Component {
public:
    int32_t order = 0; // stacking rank; the area's layer order becomes order * 3 - 100
    eng::Color colorA{1.0f, 0.0f, 0.0f, 1.0f};
    eng::Color colorB{1.0f, 0.0f, 0.0f, 1.0f};
    eng::Color colorC{1.0f, 0.0f, 0.0f, 1.0f};
    eng::Vec2 startPoint{};        // world units; where the pencil goes when a colour is picked
    std::vector<eng::Vec2> points; // coverage points, world units
};
