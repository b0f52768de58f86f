#pragma once
#include "presentation/PraiseWordSprites.h"
#include <string>
#include <vector>

namespace eng {
class AnimationClip;
class GameObject;
} // namespace eng
class CoolEffect;

// The praise effect as the editor would author it: root (CoolEffect and an
// AnimationPlayer with the pop-up clip) / "Word" (the word picture, with its
// "WordTail" sparkles below it) and "Firework" (a burst with its "Glitter"
// child). Particles are left behind in the world as the word rises.
class CoolEffectFactory {
public:
    struct Settings {
        std::vector<std::string> words = PraiseWordSprites::DefaultWords();
        PraiseWordSprites::Style style{}; // style.worldHeight sets the word's size
        float fireworkRadius = 16.0f;     // about how far the sparks fly, world units
        int sortingOrder = 200;           // the word; particles just below it
        int layer = 0;
    };

    // Under parent (the level's frame); hidden until the first Play.
    static CoolEffect* Create(eng::GameObject* parent, const Settings& settings);
    // The pop-up: the word grows with an overshoot, rises and fades out (1.3 s).
    static std::shared_ptr<eng::AnimationClip> PopUpClip(float rise);
};
