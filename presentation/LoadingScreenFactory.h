#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec3.h"
#include "engine/spline/SplinePoint.h"
#include <vector>

namespace eng {
class Camera;
class GameObject;
} // namespace eng
class LoadingController;

// The loading screen as the editor would author it: root (LoadingController,
// off until Play) / "LoadingCamera" (drawing only the loading layer, over every
// other camera), "Spline" (the picture), "Stroke" (a SubOutline from the
// default stroke template) and "Canvas" (an overlay canvas over the whole
// screen with the "Pen" picture anchored at its lower-left corner).
class LoadingScreenFactory {
public:
    struct Settings {
        eng::Camera* uiCamera = nullptr;         // the game's interface camera
        int layer = 8;                           // the loading picture's layer
        eng::Vec3 position{0.0f, 1000.0f, 0.0f}; // the picture's and camera's place, away from the level
        float cameraSize = 30.0f;
        float cameraDepth = 100.0f;
        eng::Color paperColor{0.98f, 0.96f, 0.91f, 1.0f};
        eng::Color strokeColor{0.22f, 0.2f, 0.26f, 1.0f};
        float lineWidth = 0.9f;
        float penLength = 380.0f; // canvas units
        int canvasSortingOrder = 1000;
        // Control points in the spline's space; empty: a heart drawn from its top.
        std::vector<eng::SplinePoint> picture;
        bool closed = true;
    };

    static LoadingController* Create(const Settings& settings);
    // A heart 32 x scale units wide, closed, starting at the dip of its top.
    static std::vector<eng::SplinePoint> Heart(float scale = 0.8f);
};
