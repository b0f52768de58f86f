#pragma once

namespace eng {
class Camera;
class GameObject;
} // namespace eng
class ParticleSystemGroup;

// The win confetti as the editor would author it: a group under the play
// camera, scaled with its size (ViewScaler), with a shower from above the view
// and two cannons at its lower corners, each with a child of other colours.
class ConfettiFactory {
public:
    struct Settings {
        int sortingOrder = 300;
        int layer = 0;
        int piecesPerCannon = 45;
        float showerSeconds = 1.6f;
    };

    static ParticleSystemGroup* Create(eng::Camera& camera, const Settings& settings);
    // The unit the layout is made in: the view is 2 x this tall at scale 1.
    static constexpr float kReferenceSize = 50.0f;
};
