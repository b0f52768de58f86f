#pragma once
#include "engine/input/Touch.h"

// The game's only access to the touch screen and to the interface hit test.
class TouchUtility {
public:
    TouchUtility() = delete;

    // A switch other components may consult; nothing here reads it.
    static inline bool enabled = true;
    static bool Enabled() { return enabled; }
    static void Enabled(bool value) { enabled = value; }

    static int TouchCount();
    static eng::Touch GetTouch(int index);
    // Whether the first touch is over an interface element.
    static bool TouchedUI();
    static bool TouchedUI(int fingerId);
};
