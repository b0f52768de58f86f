#pragma once
#include "engine/scene/Component.h"

// Level authoring: rotates which control point of a closed spline (on the same
// object) comes first, and with it where tracing that outline starts.
class SplinePointShift : public eng::Component {
public:
    void Shift(int delta);
    void ShiftRight() { Shift(1); }
    void ShiftLeft() { Shift(-1); }
};
