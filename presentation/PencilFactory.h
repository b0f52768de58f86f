#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Template.h"
#include <memory>

namespace eng {
class AudioClip;
class AudioMixerGroup;
class GameObject;
class Sprite;
class Texture2D;
} // namespace eng
class PencilController;

// The pencil as the editor would author it: root (PencilController) /
// "TranslationPivot" / "RotationPivot" / "Body" (sprite, leaning) / "Tip"
// (white sprite the controller tints), with the line and colouring sounds on
// children of the root. The art is painted in code: a yellow pencil whose tip
// sits at the translation pivot's origin.
class PencilFactory {
public:
    struct Settings {
        float length = 20.0f;       // world units from tip to eraser
        float leanDegrees = -30.0f; // the body's turn under the rotation pivot (negative leans right)
        int sortingOrder = 100;     // body; the tip one above
        int layer = 0;
        // Where Hide sends the pencil: an object made under hideParent (a scene
        // root when null) at this local position.
        eng::GameObject* hideParent = nullptr;
        eng::Vec3 hideLocalPosition{70.0f, -90.0f, 0.0f};
        std::shared_ptr<eng::AudioClip> lineClip;  // looped while on the paper
        std::shared_ptr<eng::AudioClip> colorClip; // looped while colouring
        std::shared_ptr<eng::AudioMixerGroup> sfxGroup;
    };

    // The pencil tree without its hiding point.
    static eng::Template CreateTemplate(const Settings& settings);
    // A pencil under parent with its hiding point, waiting there.
    static PencilController* Create(eng::GameObject* parent, const Settings& settings);

    // Textures share one pixel frame: the tip's point at Pivot().
    static std::shared_ptr<eng::Texture2D> BodyTexture();
    static std::shared_ptr<eng::Texture2D> TipTexture();
    static std::shared_ptr<eng::Sprite> BodySprite(float length);
    static std::shared_ptr<eng::Sprite> TipSprite(float length);
    // The whole pencil leaning by degrees with a coloured tip, pivot on the
    // tip's point (the loading screen's pen).
    static std::shared_ptr<eng::Sprite> LeaningSprite(float degrees, eng::Color tipColor, float pixelsPerUnit);
};
