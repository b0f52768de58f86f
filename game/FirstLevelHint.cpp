/*
 * Decides each frame which first-level hint applies, and fades a bubble with it in or out beside
 * the pencil. LateUpdate asks Wanted, which reads the drawing state from the Script and also
 * records a hint as done in the preference store. While a hint is wanted, Place finds the bubble a
 * spot in the canvas rectangle. The shown field holds the hint now on view, so the label is set
 * only when that changes.
 */
#include "game/FirstLevelHint.h"
#include "area/ColorArea.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Script.h"
#include "game/TouchUtility.h"
#include "game/level/LevelController.h"
#include "player/UserData.h"
#include "presentation/PencilController.h"
#include <algorithm>
#include <cmath>

using eng::Vec2;

bool FirstLevelHint::Done(Hint hint) {
    switch (hint) {
    case Hint::Draw: return eng::PreferenceStore::GetInt(kDrawKey, 0) == 1;
    case Hint::Rub: return eng::PreferenceStore::GetInt(kRubKey, 0) == 1;
    // None counts as done, as nothing is left to show for it.
    default: return true;
    }
}

void FirstLevelHint::Start() {
    if (eng::CanvasGroup* g = group.Get()) g->alpha = 0.0f;
    if (eng::RectTransform* b = bubble.Get()) b->gameObject().SetActive(false);
}

FirstLevelHint::Hint FirstLevelHint::Wanted() {
    const Script* s = script.Get();
    if (!s || !s->levelInstance || !UserData::current || UserData::current->level != 1) return Hint::None;
    if (s->CurrentDrawMode() == DrawMode::Line) {
        // Recorded before the answer is worked out, so the frame that sees the first drawn
        // distance already returns None.
        if (s->CurrentLineDrawDistance() > 0.0f && !Done(Hint::Draw)) eng::PreferenceStore::SetInt(kDrawKey, 1);
        const bool waiting = s->CanDraw() && !s->OutlineCompleted() && s->currentMasterOutlineIndex() == 0;
        return waiting && !Done(Hint::Draw) ? Hint::Draw : Hint::None;
    }
    const ColorArea* area = s->CurrentColorArea().Get();
    if (!area || s->currentColorAreaIndex() != 0) return Hint::None;
    if (area->GetDrawLength() > kRubDoneLength && !Done(Hint::Rub)) eng::PreferenceStore::SetInt(kRubKey, 1);
    const bool waiting = s->CanDraw() && !area->IsCompleted();
    return waiting && !Done(Hint::Rub) ? Hint::Rub : Hint::None;
}

namespace {

// Min and max corners of a rectangle.
struct Box {
    Vec2 lo, hi;
    // Strict comparisons, so boxes that only share an edge do not overlap.
    bool Overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

} // namespace

void FirstLevelHint::Place() {
    const Script* s = script.Get();
    const PencilController* pencil = s ? s->pencilInstance.Get() : nullptr;
    eng::RectTransform* b = bubble.Get();
    const eng::RectTransform* a = area.Get();
    const eng::Camera* camera = worldCamera.Get();
    if (!pencil || !b || !a || !camera) return;
    auto toLocal = [&](Vec2 world, Vec2& local) {
        const eng::Vec3 screen = camera->WorldToScreenPoint({world, 0.0f});
        return a->ScreenPointToLocalPoint({screen.x, screen.y}, local);
    };
    auto worldBox = [&](eng::Vec4 bound, Box& box) {
        // The bound is min x, min y, max x, max y. One with min x above max x is empty: the result
        // is false and the box keeps the tip it started with.
        return bound.x <= bound.z && toLocal({bound.x, bound.y}, box.lo) && toLocal({bound.z, bound.w}, box.hi);
    };
    Vec2 tip;
    if (!toLocal(pencil->GetPosition(), tip)) return;
    // Kept clear: what the player is to trace or colour now, and the pencil.
    Box drawn{tip, tip}, drawing{tip, tip};
    const bool haveDrawn = worldBox(s->CurrentBound(), drawn);
    const eng::GameObject* body = pencil->body.Get();
    const auto* art = body ? body->GetComponent<eng::SpriteRenderer>() : nullptr;
    const bool haveDrawing = art && worldBox(Script::SpriteBound(*art), drawing);

    const Vec2 half = b->sizeDelta * 0.5f, room = a->GetSize() * 0.5f;
    // The hand's offset from the bubble's centre. For a bubble 440 wide it is -220 + 55 = -165, so
    // place() puts the centre 165 right of the tip and the hand level with it.
    const float handX = -half.x + kHandInset;
    // With an area 1920 high, reserves of 150 and 350, a margin of 40 and a bubble 120 high, the
    // centre may lie between -710 and 510.
    const float low = -room.y + bottomReserve + margin.y + half.y, high = room.y - topReserve - margin.y - half.y;
    // The upper limit is kept at or above the lower one, since std::clamp is undefined when they
    // are crossed, as a very narrow area would make them.
    const float left = -room.x + margin.x + half.x, right = std::max(left, room.x - margin.x - half.x);
    auto place = [&](float y) {
        return Vec2{std::clamp(tip.x - handX, left, right), std::clamp(y, low, std::max(low, high))};
    };
    auto clear = [&](Vec2 at) {
        const Box mine{at - half, at + half};
        return !(haveDrawn && mine.Overlaps(drawn)) && !(haveDrawing && mine.Overlaps(drawing));
    };
    // Under the tip (the body leans up and away), with the hand at the bubble's
    // left end pointing up at it; else above the tip; else under or over the
    // outline or area, so the bubble never hides what is to be drawn.
    const Vec2 tries[] = {place(tip.y - half.y - kGap), place(tip.y + half.y + kGap), place(drawn.lo.y - half.y - kGap),
                          place(drawn.hi.y + half.y + kGap)};
    // Stands when none of the four spots is clear, for instance when the limits push them all back
    // over the picture.
    Vec2 at = tries[2];
    for (const Vec2 t : tries) {
        if (clear(t)) {
            at = t;
            break;
        }
    }
    b->anchoredPosition = at;
    // Bobs 4 units up and down, about once a second (2 pi / 6).
    if (eng::RectTransform* h = hand.Get()) h->anchoredPosition = {handX, 4.0f * std::sin(time * 6.0f)};
}

void FirstLevelHint::LateUpdate() {
    const float dt = GetEngine().time.deltaTime;
    time += dt;
    // Asked every frame, as it also notes what the player has done; hidden
    // while a finger is down, as the player is doing it.
    Hint want = Wanted();
    if (TouchUtility::TouchCount() >= 1) want = Hint::None;
    eng::RectTransform* b = bubble.Get();
    eng::CanvasGroup* g = group.Get();
    if (!b || !g) return;
    if (want != Hint::None) {
        if (want != shown)
            if (eng::Text* t = label.Get()) t->SetText(want == Hint::Draw ? kDrawText : kRubText);
        shown = want;
        b->gameObject().SetActive(true);
        // Adds dt / 0.25, so a full fade takes a quarter of a second, or 15 frames at 60 a second.
        g->alpha = std::min(1.0f, g->alpha + dt / kFade);
        Place();
        return;
    }
    // Reset while the bubble may still be fading: the old text stays on it, and the next wanted
    // hint sets the label again.
    shown = Hint::None;
    if (!b->gameObject().ActiveSelf()) return;
    g->alpha = std::max(0.0f, g->alpha - dt / kFade);
    if (g->alpha <= 0.0f) b->gameObject().SetActive(false);
}
