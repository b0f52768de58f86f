/*
 * Advances the outline each frame by speed times frame time, with the speed growing up to a limit,
 * and resets it once the finished outline has been held long enough.
 */
#include "DemoTracer.h"
#include "engine/scene/Engine.h"
#include "outline/MasterOutline.h"
#include <algorithm>

void DemoTracer::Update() {
    MasterOutline* o = outline.Get();
    if (!o) return;
    const float dt = GetEngine().time.deltaTime;
    if (o->IsCompleted()) {
        held += dt;
        if (held >= hold) {
            o->ResetState();
            held = 0.0f;
            speed = 0.0f;
        }
        return;
    }
    // A speed of 0 marks a fresh start. With the defaults the first step runs at 20, and each
    // later one adds 12 units per second for every second, up to 60.
    speed = speed <= 0.0f ? startSpeed : std::min(speed + acceleration * dt, maxSpeed);
    o->Draw(speed * dt);
}
