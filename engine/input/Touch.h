#pragma once
#include "engine/core/Vec2.h"

namespace eng {

// Began and Ended (or Canceled) each show for exactly one frame; a touch held
// without moving reads Stationary.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen this frame. Positions are in pixels of the drawable
// with the origin at the bottom-left corner and y up, the frame camera
// conversions expect; deltaPosition is the change since the previous frame.
struct Touch {
    int fingerId = -1;
    Vec2 position{};
    Vec2 deltaPosition{};
    Vec2 startPosition{}; // where the finger came down
    TouchPhase phase = TouchPhase::Canceled;
};

} // namespace eng
