#include "player/GalleryScroll.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

// The way the finger went before it counted as a drag scrolls too, so the grid
// stays under the finger.
void GalleryScroll::OnBeginDrag(eng::PointerEventData& e) {
    const eng::RectTransform* rect = gameObject().GetComponent<eng::RectTransform>();
    eng::Vec2 now{}, before{};
    if (!rect || !onScroll || !rect->ScreenPointToLocalPoint(e.position - e.delta, now) ||
        !rect->ScreenPointToLocalPoint(e.pressPosition, before))
        return;
    onScroll(now.y - before.y);
}

void GalleryScroll::OnDrag(eng::PointerEventData& e) {
    const eng::RectTransform* rect = gameObject().GetComponent<eng::RectTransform>();
    eng::Vec2 now{}, before{};
    if (!rect || !onScroll || !rect->ScreenPointToLocalPoint(e.position, now) ||
        !rect->ScreenPointToLocalPoint(e.position - e.delta, before))
        return;
    onScroll(now.y - before.y);
}
