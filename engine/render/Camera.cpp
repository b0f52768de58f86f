/*
 * Maps points between world, viewport and screen space for an orthographic view, and builds the
 * matching matrices. Viewport space is the hub: the world-to-screen conversions in both directions
 * are chained through it. Sizes are read from the target texture or the render system on each
 * call, so a resize needs no notification here.
 */
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Engine.h"

namespace eng {

int Camera::PixelWidth() const {
    if (targetTexture) return static_cast<int>(static_cast<float>(targetTexture->Width()) * rect.width);
    return static_cast<int>(static_cast<float>(GetEngine().GetSystem<RenderSystem>().ScreenWidth()) * rect.width);
}

int Camera::PixelHeight() const {
    if (targetTexture) return static_cast<int>(static_cast<float>(targetTexture->Height()) * rect.height);
    return static_cast<int>(static_cast<float>(GetEngine().GetSystem<RenderSystem>().ScreenHeight()) * rect.height);
}

// A zero height, as with an empty target, gives 1 instead of a division by zero.
float Camera::Aspect() const {
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4 Camera::ProjectionMatrix() const {
    float h = orthographicSize, w = orthographicSize * Aspect();
    return Matrix4::Ortho(-w, w, -h, h, nearClip, farClip);
}

// The rightmost factor applies first: the camera's position moves to the origin, then its rotation
// is undone.
Matrix4 Camera::ViewMatrix() const {
    Vec3 p = transform().GetPosition();
    Quaternion r = transform().GetRotation().Inverse();
    return Matrix4::TRS({}, r, Vec3::One()) * Matrix4::Translate(-p);
}

// With orthographicSize 5 and aspect 2, w is 10, so a camera-local x of 5 gives 0.75. The z
// returned is the camera-local one in world units, not scaled to 0..1.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 local = transform().GetRotation().Inverse() * (world - transform().GetPosition());
    float h = orthographicSize, w = orthographicSize * Aspect();
    return {(local.x / w + 1.0f) * 0.5f, (local.y / h + 1.0f) * 0.5f, local.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
    float h = orthographicSize, w = orthographicSize * Aspect();
    Vec3 local{(vp.x * 2.0f - 1.0f) * w, (vp.y * 2.0f - 1.0f) * h, 0.0f};
    Vec3 world = transform().GetRotation() * local + transform().GetPosition();
    // The rotated z is replaced: vp.z counts along the world z axis from the camera's position.
    world.z = transform().GetPosition().z + vp.z;
    return world;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
    // Dividing the pixel size by the rect recovers the whole target's size. With rect.x and
    // rect.width 0.5 on an 800 pixel target, PixelWidth is 400, fullW 800 and x0 400, so screen x
    // 600 gives viewport 0.5.
    float fullW = static_cast<float>(PixelWidth()) / rect.width,
          fullH = static_cast<float>(PixelHeight()) / rect.height;
    float x0 = rect.x * fullW, y0 = rect.y * fullH;
    return {(s.x - x0) / static_cast<float>(PixelWidth()), (s.y - y0) / static_cast<float>(PixelHeight()), s.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
    float fullW = static_cast<float>(PixelWidth()) / rect.width,
          fullH = static_cast<float>(PixelHeight()) / rect.height;
    return {rect.x * fullW + v.x * static_cast<float>(PixelWidth()),
            rect.y * fullH + v.y * static_cast<float>(PixelHeight()), v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Camera* Camera::Main() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().GetSystem<RenderSystem>().MainCamera();
}

// Registration follows the enabled state, so the pair must stay symmetrical.
void Camera::OnEnable() { GetEngine().GetSystem<RenderSystem>().AddCamera(this); }
void Camera::OnDisable() { GetEngine().GetSystem<RenderSystem>().RemoveCamera(this); }

} // namespace eng
