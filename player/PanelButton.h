#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include <memory>

namespace eng {
class AudioClip;
class Button;
class GameObject;
} // namespace eng

// The buttons of the popup panels: a tinted rectangle with a white caption in
// the middle that plays the click sound (when there is one) as it is clicked.
class PanelButton {
public:
    PanelButton() = delete;

    static eng::Button* Add(eng::GameObject& parent, const char* name, const char* caption, eng::Vec2 anchor,
                            eng::Vec2 position, eng::Vec2 size, eng::Color color, float fontSize,
                            const std::shared_ptr<eng::AudioClip>& clickClip);
    // The click sound on a button made some other way; nothing without a clip.
    static void AddClickSound(eng::Button& button, const std::shared_ptr<eng::AudioClip>& clickClip);
};
