#pragma once
#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Rect.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include <cstdint>

namespace eng {

class RenderTexture;

enum class CameraClear { SolidColor, Nothing };

// Orthographic camera looking down -z. Screen points are pixels from the
// bottom-left of the screen (or of its target texture); viewport points run 0..1.
class Camera : public Component {
public:
    float orthographicSize = 5.0f; // half the visible height in world units
    Color backgroundColor{0.96f, 0.95f, 0.92f, 1.0f};
    CameraClear clearFlags = CameraClear::SolidColor;
    float depth = 0.0f;         // lower draws first
    uint32_t cullingMask = ~0u; // layers drawn
    Rect rect{0, 0, 1, 1};      // normalised viewport
    RenderTexture* targetTexture = nullptr;
    bool isMain = true;
    float nearClip = -100.0f;
    float farClip = 100.0f;

    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewMatrix() const;
    Matrix4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;

    // The first enabled camera marked main, lowest depth first.
    static Camera* Main();

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace eng
