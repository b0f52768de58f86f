#pragma once
#include "engine/core/Vec2.h"

namespace eng {

class GameObject;

// What a pointer handler is told. Positions are screen pixels from the
// bottom-left. The object pointers are valid for the duration of the call.
struct PointerEventData {
    int pointerId = -1;                 // the finger id
    Vec2 position{};                    // where the finger is now
    Vec2 delta{};                       // movement since the previous frame
    Vec2 pressPosition{};               // where the finger came down
    GameObject* pointerEnter = nullptr; // top-most raycast target under the finger
    GameObject* pointerPress = nullptr; // object that took the press
    GameObject* pointerDrag = nullptr;  // object that takes drags of this press
    bool dragging = false;
    bool eligibleForClick = false; // false once the press became a drag
};

} // namespace eng
