#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace eng {
class Camera;
}

// Keeps its object's scale in step with an orthographic camera's size, so
// things under it (the win confetti, placed under the camera) cover the same
// share of the screen however far the camera has zoomed.
class ViewScaler : public eng::Component {
public:
    eng::Ref<eng::Camera> camera;
    float referenceSize = 50.0f; // the camera size at which the scale is 1

    void Apply();
    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }
};
