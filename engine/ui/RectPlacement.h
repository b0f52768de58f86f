#pragma once
#include "engine/core/Matrix4.h"
#include "engine/core/Rect.h"

namespace eng {

// Where an interface rectangle ended up: its rectangle in its own space (canvas
// units, origin at its pivot) and the matrix from that space to screen pixels.
struct RectPlacement {
    Matrix4 toScreen{};
    Rect rect{};
};

} // namespace eng
