#pragma once
#include "engine/scene/Component.h"

// Optional settings of an outline spline. Decor outlines ignore it.
class OutlineConfig : public eng::Component {
public:
    bool inverse = false; // traced from the spline's end back to its start
};
