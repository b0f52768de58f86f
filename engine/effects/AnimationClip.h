#pragma once
#include "engine/tween/AnimationCurve.h"
#include <string>
#include <vector>

namespace eng {

// What a track drives on its target object. Positions, scales and the z turn
// are local; Opacity is the alpha of the target's sprite renderer.
enum class AnimatedProperty { PositionX, PositionY, PositionZ, ScaleX, ScaleY, ScaleZ, Scale, RotationZ, Opacity };

// What happens at the clip's end: stop there, start over, or hold the last
// values while still counting as playing.
enum class AnimationWrap { Once, Loop, ClampForever };

struct AnimationTrack {
    std::string path; // child names below the player's object joined by '/'; empty: the object itself
    AnimatedProperty property = AnimatedProperty::Scale;
    AnimationCurve curve;
};

// Keyframed curves played together by an AnimationPlayer.
class AnimationClip {
public:
    std::string name;
    AnimationWrap wrapMode = AnimationWrap::Once;
    float length = 0.0f; // 0: up to the last key of any track
    std::vector<AnimationTrack> tracks;

    void SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve);
    float Length() const;
};

} // namespace eng
