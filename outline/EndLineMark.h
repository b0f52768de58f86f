#pragma once
#include "engine/scene/Component.h"
#include "outline/MarkMotion.h"

// A variant of LineMark whose show and hide both wait a delay and cancel
// nothing: overlapping calls run side by side.
class EndLineMark : public eng::Component {
public:
    MarkMotion motion;

    // Switches the object on and brings scale and alpha to 1 from wherever they are.
    void Show(float delayed);
    // Brings scale and alpha to 0, then switches the object off.
    void Hide(float delayed);
};
