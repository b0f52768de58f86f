#pragma once
#include "engine/effects/AnimationClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <memory>
#include <string_view>
#include <vector>

namespace eng {

// Plays keyframed clips on its object and the children the tracks name. Play
// applies the clip's first values at once; the late step then advances the
// clip by each frame's time. A clip left to end keeps its last values.
class AnimationPlayer : public Component {
public:
    std::shared_ptr<AnimationClip> clip;               // the default clip
    std::vector<std::shared_ptr<AnimationClip>> clips; // further clips, by name
    bool playAutomatically = false;                    // play the default clip on the first frame
    bool useUnscaledTime = false;
    float speed = 1.0f;

    // From the start, cancelling whatever played; false when there is no such clip.
    bool Play();
    bool Play(std::string_view clipName);
    // Stays where it is.
    void Stop();
    bool isPlaying() const { return playing; }
    const AnimationClip* CurrentClip() const { return current.get(); }
    float GetTime() const { return time; }

    void Start() override;
    void LateUpdate() override;

private:
    bool PlayClip(const std::shared_ptr<AnimationClip>& c);
    void Sample(float at);
    GameObject* ResolvePath(std::string_view path) const;

    std::shared_ptr<AnimationClip> current;
    std::vector<Ref<GameObject>> targets; // one per track of the current clip
    float time = 0.0f;
    bool playing = false;
};

} // namespace eng
