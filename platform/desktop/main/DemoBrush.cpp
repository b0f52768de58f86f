/*
 * Moves a point along the path at constant speed and draws on the area from the last position to
 * the new one each frame, until the path is used up and the hold time starts the cycle again.
 */
#include "DemoBrush.h"
#include "area/ColorArea.h"
#include "engine/scene/Engine.h"
#include <algorithm>

// Walks the segments, taking each length off d. On a path (0,0), (10,0), (10,5), At(12) has 2 left
// after the first segment and gives (10,2). Past the end it gives the last point, and a
// zero-length segment does not divide by zero.
eng::Vec2 DemoBrush::At(float d) const {
    for (size_t i = 1; i < path.size(); ++i) {
        const float seg = eng::Vec2::Distance(path[i - 1], path[i]);
        if (d <= seg) return eng::Vec2::Lerp(path[i - 1], path[i], seg > 0.0f ? d / seg : 0.0f);
        d -= seg;
    }
    return path.empty() ? eng::Vec2{} : path.back();
}

void DemoBrush::Update() {
    ColorArea* a = area.Get();
    if (!a || path.size() < 2) return;
    float total = 0.0f;
    for (size_t i = 1; i < path.size(); ++i) total += eng::Vec2::Distance(path[i - 1], path[i]);
    const float dt = GetEngine().time.deltaTime;
    if (travelled >= total) {
        held += dt;
        if (held >= hold) {
            a->ResetState();
            travelled = 0.0f;
            held = 0.0f;
        }
        return;
    }
    const eng::Vec2 from = At(travelled);
    // Clamping to the total makes the last stroke end exactly on the final point and lets the next
    // frame begin the hold.
    travelled = std::min(travelled + speed * dt, total);
    a->Draw(from, At(travelled));
}
