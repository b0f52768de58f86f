/*
 * Builds tweens that read and write one property of an interface component through a getter and a
 * setter. The closures hold a plain pointer to the component, which is why each tween is also
 * linked to it: the link has to end the tween before the pointer dangles.
 */
#include "engine/ui/UITween.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng {

Tween UITween::Fade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* g = &group;
    return group.GetEngine()
        .GetSystem<TweenSystem>()
        .To([g] { return g->alpha; }, [g](float v) { g->alpha = v; }, alpha, duration, Key(group))
        .SetLink(g);
}

// The setter reads the colour again on every step and replaces only its alpha, so red, green and
// blue set meanwhile are kept.
Tween UITween::Fade(Graphic& graphic, float alpha, float duration) {
    Graphic* g = &graphic;
    return graphic.GetEngine()
        .GetSystem<TweenSystem>()
        .To([g] { return g->GetColor().a; }, [g](float v) { g->SetColor(g->GetColor().WithAlpha(v)); }, alpha, duration,
            Key(graphic))
        .SetLink(g);
}

Tween UITween::ToColor(Graphic& graphic, Color color, float duration) {
    Graphic* g = &graphic;
    return graphic.GetEngine()
        .GetSystem<TweenSystem>()
        .To([g] { return g->GetColor(); }, [g](Color c) { g->SetColor(c); }, color, duration, Key(graphic))
        .SetLink(g);
}

// Writing the field is enough, as the layout is worked out from the current fields.
Tween UITween::AnchorPos(RectTransform& rect, Vec2 position, float duration) {
    RectTransform* r = &rect;
    return rect.GetEngine()
        .GetSystem<TweenSystem>()
        .To([r] { return r->anchoredPosition; }, [r](Vec2 v) { r->anchoredPosition = v; }, position, duration,
            Key(rect))
        .SetLink(r);
}

Tween UITween::SizeDelta(RectTransform& rect, Vec2 size, float duration) {
    RectTransform* r = &rect;
    return rect.GetEngine()
        .GetSystem<TweenSystem>()
        .To([r] { return r->sizeDelta; }, [r](Vec2 v) { r->sizeDelta = v; }, size, duration, Key(rect))
        .SetLink(r);
}

} // namespace eng
