#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace eng {
class Camera;
class RectTransform;
} // namespace eng

// Frames a rectangle of the level with the orthographic game camera: picks an
// orthographic size so the rectangle fits a region of the screen and moves the
// camera rig (this component's object, whose position is the view's centre) so
// the rectangle's centre sits in the middle of that region. Two regions, each
// given by two marker rectangles on the interface canvas: one for play, one for
// the finished picture. Lower-left markers are anchored to the canvas's
// lower-left corner, upper-right markers to its upper-right corner.
class CameraMotion : public eng::Component {
public:
    eng::Ref<eng::Camera> camera;
    float minOrthographicSize = 20.0f;
    float maxOrthographicSize = 120.0f;
    float maxHorizontalTranslate = 60.0f; // largest x move of the rig in one fit
    float maxVerticalTranslate = 60.0f;
    eng::Ref<eng::RectTransform> canvasRect;
    eng::Ref<eng::RectTransform> p1Rect; // play region, lower-left
    eng::Ref<eng::RectTransform> p2Rect; // play region, upper-right
    eng::Ref<eng::RectTransform> p3Rect; // completed region, lower-left
    eng::Ref<eng::RectTransform> p4Rect; // completed region, upper-right
    eng::Vec2 playStateLowerBoundNormalized{0.0f, 0.0f};
    eng::Vec2 playStateUpperBoundNormalized{1.0f, 1.0f};
    eng::Vec2 completedStateLowerBoundNormalized{0.0f, 0.0f};
    eng::Vec2 completedStateUpperBoundNormalized{1.0f, 1.0f};
    bool playState = true; // the region the last fit used

    // Reads the markers once; a later layout change is not picked up.
    void Initialize();
    // Frames the rectangle of centre p and size s (level units) in the chosen
    // region, over duration seconds (0: at once, without tweens).
    void Fit(eng::Vec2 p, eng::Vec2 s, bool playState, float duration);

private:
    eng::Vec2 GetCameraSize() const;
    void GetBoundPoints(eng::Vec2& p1, eng::Vec2& p2) const;
};
