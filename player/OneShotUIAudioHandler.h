#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <memory>

namespace eng {
class AudioClip;
class AudioSource;
} // namespace eng

// Plays short interface sounds. The most recently created handler is
// reachable as `current` (empty once that handler is destroyed).
class OneShotUIAudioHandler : public eng::Component {
public:
    eng::Ref<eng::AudioSource> audioSource;

    static inline eng::Ref<OneShotUIAudioHandler> current;

    void Awake() override;
    // Gives clip to the source and plays it once as a one-shot, so rapid
    // clicks overlap instead of cutting each other off.
    void PlayButtonClick(std::shared_ptr<eng::AudioClip> clip);
};
