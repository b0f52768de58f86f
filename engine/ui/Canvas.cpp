/*
 * Works out how a canvas maps onto the screen and registers it with CanvasSystem while enabled.
 * ScreenArea gives the pixels and ScaleFactor the pixels per canvas unit; Size and RootPlacement
 * derive from both on each call, so a resized screen shows up at once. The RectTransform holds a
 * copy that changes only when SyncRectTransform runs.
 */
#include "engine/ui/Canvas.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include <cmath>

namespace eng {

namespace {
uint64_t nextCanvasSerial = 1;
} // namespace

Canvas::Canvas() : serial(nextCanvasSerial++) {}

Rect Canvas::ScreenArea() const {
    RenderSystem& rs = GetEngine().GetSystem<RenderSystem>();
    const float w = static_cast<float>(rs.ScreenWidth()), h = static_cast<float>(rs.ScreenHeight());
    if (renderMode == CanvasRenderMode::ScreenSpaceCamera)
        if (const Camera* cam = worldCamera.Get()) {
            // The camera's rect is in fractions of the screen: x 0.5 on a width of 800 starts at
            // pixel 400. Without a camera the whole screen is used.
            const Rect& r = cam->rect;
            return {r.x * w, r.y * h, r.width * w, r.height * h};
        }
    return {0.0f, 0.0f, w, h};
}

float Canvas::ScaleFactor() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    const Rect area = ScreenArea();
    // Keeps the logarithms below finite and the result above zero, since Size divides by it.
    if (area.width <= 0.0f || area.height <= 0.0f || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f)
        return 1.0f;
    const float logW = std::log2(area.width / referenceResolution.x);
    const float logH = std::log2(area.height / referenceResolution.y);
    const float m = Mathf::Clamp01(matchWidthOrHeight);
    // Twice the reference width at the reference height gives logs of 1 and 0; a match of 0.5
    // yields 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

Vec2 Canvas::Size() const { return ScreenArea().Size() / ScaleFactor(); }

RectPlacement Canvas::RootPlacement() const {
    const Rect area = ScreenArea();
    const float s = ScaleFactor();
    const Vec2 size = area.Size() / s;
    RectPlacement p;
    p.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    p.toScreen = Matrix4::TRS(Vec3{area.Center(), 0.0f}, Quaternion{}, Vec3{s, s, 1.0f});
    return p;
}

bool Canvas::IsDrawn() const {
    if (!IsActiveAndEnabled()) return false;
    if (renderMode == CanvasRenderMode::ScreenSpaceCamera) {
        const Camera* cam = worldCamera.Get();
        // Unlike ScreenArea, a missing camera has no fallback here.
        return cam && cam->IsActiveAndEnabled();
    }
    return true;
}

void Canvas::SyncRectTransform() {
    RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    const Vec2 size = Size();
    rt->anchorMin = rt->anchorMax = Vec2{};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = size;
    // With anchors at zero and a centred pivot, half the size puts the bottom-left corner on the
    // origin.
    rt->anchoredPosition = size * 0.5f;
}

void Canvas::Awake() {
    if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
    SyncRectTransform();
}

void Canvas::OnEnable() {
    GetEngine().GetSystem<CanvasSystem>().Add(this);
    // Touches reach the interface only through the event system: make sure there is one.
    GetEngine().GetSystem<EventSystem>();
}

void Canvas::OnDisable() {
    if (CanvasSystem* s = GetEngine().FindSystem<CanvasSystem>()) s->Remove(this);
}

} // namespace eng
