/*
 * Fills a clip's tracks and works out how long the clip runs.
 */
#include "engine/effects/AnimationClip.h"
#include <algorithm>

namespace eng {

// Replaces the curve of a track with the same path and property, so two tracks added here never
// compete for one value.
void AnimationClip::SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve) {
    for (AnimationTrack& t : tracks)
        if (t.path == path && t.property == property) {
            t.curve = std::move(curve);
            return;
        }
    tracks.push_back({std::move(path), property, std::move(curve)});
}

float AnimationClip::Length() const {
    // A set length wins, even when the keys end earlier or later.
    if (length > 0.0f) return length;
    float end = 0.0f;
    for (const AnimationTrack& t : tracks)
        if (!t.curve.Empty()) end = std::max(end, t.curve.Keys().back().time);
    return end;
}

} // namespace eng
