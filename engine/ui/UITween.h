#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace eng {

class CanvasGroup;
class Graphic;
class RectTransform;

// Interface tweens over TweenSystem::To, run by the tween system of the
// component's engine. Each uses the component itself as its target key (so
// TweenSystem::KillAll(component) stops them) and stops silently once the
// component is destroyed. Fades start from the present value.
class UITween {
public:
    static Tween Fade(CanvasGroup& group, float alpha, float duration);
    // The graphic's colour alpha.
    static Tween Fade(Graphic& graphic, float alpha, float duration);
    static Tween ToColor(Graphic& graphic, Color color, float duration);
    static Tween AnchorPos(RectTransform& rect, Vec2 position, float duration);
    static Tween SizeDelta(RectTransform& rect, Vec2 size, float duration);
    // The key the tweens of a component use (its most derived object).
    static const void* Key(const Object& component) { return dynamic_cast<const void*>(&component); }
};

} // namespace eng
