#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class MasterOutline;

// Traces an outline by itself, speeding up as a held finger would, then
// holds the finished outline for a moment and starts over.
class DemoTracer : public eng::Component {
public:
    eng::Ref<MasterOutline> outline;
    float startSpeed = 20.0f; // units per second
    float acceleration = 12.0f;
    float maxSpeed = 60.0f;
    float hold = 1.5f;

    void Update() override;

private:
    float speed = 0.0f;
    float held = 0.0f;
};
