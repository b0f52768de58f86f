#pragma once
#include "engine/scene/Component.h"
#include <memory>

namespace eng {
class AudioClip;
}

// Sits on a button and plays its click sound through the current
// OneShotUIAudioHandler. The interface toolkit calls OnPointerClick when the
// button is clicked (until it exists, whoever wires the button calls it).
class ButtonClickSoundEffect : public eng::Component {
public:
    std::shared_ptr<eng::AudioClip> clip;

    // The pointer-click hook. Nothing happens without a current handler.
    void OnPointerClick();
};
