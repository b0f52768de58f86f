#pragma once
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/RectPlacement.h"
#include <cstdint>

namespace eng {

// Overlay: drawn over the whole screen after every camera. Camera: laid out
// over that camera's viewport, drawn (after the cameras, below the overlay
// canvases) and touchable only while the camera is active and enabled, so
// switching a camera's object off hides its interface.
enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
// Constant: one canvas unit is scaleFactor pixels. ScaleWithScreenSize: the
// scale blends, in log space, the width ratio and the height ratio to the
// reference resolution by matchWidthOrHeight (0 = width, 1 = height).
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of an interface tree drawn in screen space. Its object's children
// (with RectTransforms) lay out inside the canvas rectangle, whose size in
// canvas units is the screen area divided by the scale factor. Canvases draw in
// order of sortingOrder (then creation); graphics inside one in tree order.
// The canvas keeps its own RectTransform's sizeDelta at the canvas size.
class Canvas final : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    int sortingOrder = 0;

    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vec2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;
    float referencePixelsPerUnit = 100.0f; // sprite pixels per canvas unit at natural size

    Canvas();

    // Pixels per canvas unit.
    float ScaleFactor() const;
    // The pixels the canvas covers (origin bottom-left).
    Rect ScreenArea() const;
    // The canvas rectangle's size in canvas units.
    Vec2 Size() const;
    // The root rectangle (centred on the pivot) and its matrix to screen pixels.
    RectPlacement RootPlacement() const;
    // Active, enabled and, in camera mode, with its camera active and enabled.
    bool IsDrawn() const;
    uint64_t Serial() const { return serial; }
    // Writes the canvas size into the canvas's RectTransform.
    void SyncRectTransform();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t serial;
};

} // namespace eng
