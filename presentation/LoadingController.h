#pragma once
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include <vector>

namespace eng {
class Camera;
class GameObject;
class RectTransform;
class Spline;
} // namespace eng
class SubOutline;

// The start-up loading screen: a stroke reveals a spline at a fixed speed while
// a pen picture on the loading canvas follows the stroke's head; then the
// screen switches itself off (its root object going inactive is the signal
// that loading has ended), the interface camera comes back and the banner
// advertisement is allowed again. The pen is anchored at the canvas's
// lower-left corner and the canvas covers the loading camera's view.
class LoadingController : public eng::Component {
public:
    static constexpr float kDrawSpeed = 25.0f; // world units per second
    static constexpr float kPause = 0.5f;      // before and after drawing, game time
    static constexpr float kFigureFill = 0.9f; // most of the view's width and height the figure may span

    eng::Ref<eng::Camera> uiCamera;      // its object is off while loading
    eng::Ref<eng::Camera> loadingCamera; // maps the stroke's head to the screen
    eng::Ref<eng::RectTransform> canvasRect;
    eng::Ref<eng::RectTransform> penRect;
    eng::Ref<eng::Spline> spline;
    eng::Ref<SubOutline> subOutline;
    eng::Color color{0.16f, 0.16f, 0.18f, 1.0f};
    std::vector<eng::Ref<eng::GameObject>> enabledObjects; // switched on by Play

    // Switches the loading screen on and starts the loading routine.
    void Play();
    // The loading screen's root is active.
    bool IsLoading() const;

private:
    eng::Routine Loading();
    void SetUpStroke();
    // Widens the loading camera's view so the whole figure shows on a narrow screen.
    void FitFigure();

    float authoredSize = 0.0f;
};
