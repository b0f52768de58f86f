#pragma once
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace eng {

// One key of a curve; tangents are slopes (value per unit of time). An infinite
// tangent makes the segment a step that holds the left key's value.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// An editor-style curve: cubic Hermite segments between keys, held flat before the
// first key and after the last. Also serves as a tween ease (value over 0..1).
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Straight line between two points (tangents set to its slope).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Smooth start and stop between two points (flat tangents).
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    float Evaluate(float time) const;

    void AddKey(Keyframe key);
    const std::vector<Keyframe>& Keys() const { return keys; }
    std::size_t Length() const { return keys.size(); }
    bool Empty() const { return keys.empty(); }

    // Copies another curve's keys, reusing this curve's storage when it is large enough.
    void AssignFrom(const AnimationCurve& other) { keys.assign(other.keys.begin(), other.keys.end()); }
    void Clear() { keys.clear(); }

private:
    void SortKeys();

    std::vector<Keyframe> keys;
};

} // namespace eng
