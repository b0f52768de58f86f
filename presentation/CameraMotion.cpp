/*
 * Turns marker positions into fractions of the canvas, then uses them to choose an orthographic
 * size and rig position that frame a level rectangle in one region of the view. If Initialize has
 * not run or gives up early, the bounds keep their values, by default 0 and 1, the whole view. Fit
 * depends on its order: playState is set first because GetBoundPoints picks the region by it, and
 * the region is measured at the old size for the zoom, then at the new size for the move.
 */
#include "presentation/CameraMotion.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"
#include <algorithm>

using eng::Vec2;

void CameraMotion::Initialize() {
    eng::RectTransform* canvas = canvasRect.Get();
    eng::RectTransform* p1 = p1Rect.Get();
    eng::RectTransform* p2 = p2Rect.Get();
    eng::RectTransform* p3 = p3Rect.Get();
    eng::RectTransform* p4 = p4Rect.Get();
    if (!canvas || !p1 || !p2 || !p3 || !p4) {
        eng::Log::Error("CameraMotion: a canvas or region marker is missing; the whole screen is used");
        return;
    }
    const Vec2 size = canvas->GetSize();
    if (size.x <= 0.0f || size.y <= 0.0f) {
        eng::Log::Error("CameraMotion: the canvas has no size; the whole screen is used");
        return;
    }
    // A lower-left marker at x = 108 on a canvas 1080 wide gives 0.1.
    auto lower = [&](const eng::RectTransform* r) {
        return Vec2{r->anchoredPosition.x / size.x, r->anchoredPosition.y / size.y};
    };
    // These offsets start at the upper-right corner, so an inset is negative: -108 of 1080 gives
    // -0.1 + 1 = 0.9.
    auto upper = [&](const eng::RectTransform* r) { return lower(r) + Vec2{1.0f, 1.0f}; };
    playStateLowerBoundNormalized = lower(p1);
    playStateUpperBoundNormalized = upper(p2);
    completedStateLowerBoundNormalized = lower(p3);
    completedStateUpperBoundNormalized = upper(p4);
}

Vec2 CameraMotion::GetCameraSize() const {
    const eng::Camera* cam = camera.Get();
    if (!cam) return {};
    // orthographicSize is half the view's height.
    const float h = 2.0f * cam->orthographicSize;
    return {h * cam->Aspect(), h};
}

void CameraMotion::GetBoundPoints(Vec2& p1, Vec2& p2) const {
    const eng::Vec3 o = transform().GetPosition();
    const Vec2 wh = GetCameraSize();
    const float left = o.x - wh.x / 2.0f, bottom = o.y - wh.y / 2.0f;
    const Vec2 lo = playState ? playStateLowerBoundNormalized : completedStateLowerBoundNormalized;
    const Vec2 hi = playState ? playStateUpperBoundNormalized : completedStateUpperBoundNormalized;
    using eng::Mathf::Clamp01;
    // Clamping keeps a marker that lies off the canvas from stretching the region beyond the view.
    p1 = {left + wh.x * Clamp01(lo.x), bottom + wh.y * Clamp01(lo.y)};
    p2 = {left + wh.x * Clamp01(hi.x), bottom + wh.y * Clamp01(hi.y)};
}

void CameraMotion::Fit(Vec2 p, Vec2 s, bool state, float duration) {
    eng::Camera* cam = camera.Get();
    if (!cam) {
        eng::Log::Error("CameraMotion: no camera to fit");
        return;
    }
    playState = state;
    Vec2 p1, p2;
    GetBoundPoints(p1, p2);
    // The region grows in proportion to the orthographic size, so the larger ratio makes both
    // sides fit. A 40 x 30 rectangle in a 20 x 30 region gives 2 and 1, so the size doubles.
    const float k = std::max(s.x / (p2.x - p1.x), s.y / (p2.y - p1.y));
    const float size0 = cam->orthographicSize;
    float target = k * size0;
    // The minimum wins when the limits cross.
    if (target < minOrthographicSize) target = minOrthographicSize;
    else target = std::min(target, maxOrthographicSize);

    // Set now, even for an animated fit, so that the next call measures the region as it will be
    // after the zoom. The tween branch puts size0 back.
    cam->orthographicSize = target;
    GetBoundPoints(p1, p2);
    Vec2 offset = p - (p1 + p2) / 2.0f;
    offset.x = eng::Mathf::Clamp(offset.x, -maxHorizontalTranslate, maxHorizontalTranslate);
    offset.y = eng::Mathf::Clamp(offset.y, -maxVerticalTranslate, maxVerticalTranslate);
    eng::Transform& rig = transform();
    const eng::Vec3 destination{rig.localPosition.x + offset.x, rig.localPosition.y + offset.y, rig.localPosition.z};

    if (duration > 0.0f) {
        cam->orthographicSize = size0;
        eng::TweenSystem& tweens = eng::TweenSystem::Get();
        // Stops the tweens of an earlier Fit, which would otherwise keep writing the same size and
        // position as the new ones.
        tweens.KillAll(static_cast<const void*>(cam));
        tweens.KillAll(static_cast<const void*>(&rig));
        eng::Ref<eng::Camera> ref(cam);
        tweens
            .To<float>([ref] { return ref ? ref->orthographicSize : 0.0f; },
                       [ref](float v) {
                           if (eng::Camera* c = ref.Get()) c->orthographicSize = v;
                       },
                       target, duration, static_cast<const void*>(cam))
            .SetLink(cam);
        tweens.LocalMove(rig, destination, duration);
    } else {
        rig.localPosition = destination;
    }
}
