/*
 * Keeps a small state machine per finger: each Input step reads the touches, asks CanvasSystem
 * what lies under them and calls the handlers on the objects involved. A Pointer slot carries the
 * state between frames: Process claims it, Press fixes the pressed and dragged objects, Move may
 * turn the press into a drag, Release settles the outcome and Hover pairs enter with exit.
 * Handlers can change the scene while they run, so objects are held through Ref and often fetched
 * again after a callback. Typed text gathers in pending and is handed over as typed once per step.
 */
#include "engine/ui/EventSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/BeginDragHandler.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/EndDragHandler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerEnterHandler.h"
#include "engine/ui/PointerExitHandler.h"
#include "engine/ui/PointerUpHandler.h"
#include "engine/ui/Selectable.h"

namespace eng {

namespace {

// Bytes of text accepted between two steps; both buffers reserve this much up front.
constexpr size_t kMaxTyped = 1024;

template <class H>
H* HandlerAt(const GameObject& go, size_t i) {
    Component* c = go.GetComponentAt(i);
    // Interfaces such as DragHandler do not derive from Component, so only a dynamic_cast can
    // cross from one to the other.
    auto* h = dynamic_cast<H*>(c);
    return h && c->IsActiveAndEnabled() && !c->IsDestroying() ? h : nullptr;
}

template <class H>
bool HasHandler(const GameObject& go) {
    for (size_t i = 0; i < go.ComponentCount(); ++i)
        if (HandlerAt<H>(go, i)) return true;
    return false;
}

// The first object from go upwards that handles H.
template <class H>
GameObject* FindHandler(GameObject* go) {
    // A null start ends the loop at once, so a missed hit can be passed straight in. Objects that
    // are inactive or lack the handler are passed over and the climb goes on.
    for (; go; go = go->Parent())
        if (go->ActiveInHierarchy() && HasHandler<H>(*go)) return go;
    return nullptr;
}

// Tells every handler of H on go; a handler may change the object's components.
template <class H, class Call>
void Execute(GameObject* go, Call call) {
    if (!go || !go->ActiveInHierarchy()) return;
    // Goes by index and reads the count anew each time, so a handler that adds or removes
    // components leaves no stale iterator. HandlerAt also skips a component that an earlier
    // handler disabled.
    for (size_t i = 0; i < go->ComponentCount(); ++i)
        if (H* h = HandlerAt<H>(*go, i)) call(*h);
}

// Disabled controls are passed over, but one that is not interactable is still returned. Press
// then clears the selection instead of selecting a control further up.
Selectable* FindSelectable(GameObject* go) {
    for (; go; go = go->Parent())
        if (auto* s = go->GetComponent<Selectable>(); s && s->IsActiveAndEnabled()) return s;
    return nullptr;
}

} // namespace

EventSystem::EventSystem(Engine& e) : engine(e) {
    pending.reserve(kMaxTyped);
    typed.reserve(kMaxTyped);
}

EventSystem& EventSystem::Get() { return Engine::Current().GetSystem<EventSystem>(); }

void EventSystem::Step(FrameStage stage, Engine&) {
    if (stage != FrameStage::Input) return;
    // Done even when the system is disabled, so typed text lasts for one step and does not pile
    // up. Copying keeps both reserved buffers in use.
    typed.assign(pending);
    pending.clear();
    if (!enabled) {
        ReleaseAll();
        return;
    }
    Process();
}

void EventSystem::QueueTextInput(std::string_view utf8) {
    // Cannot wrap below zero, because pending never grows past kMaxTyped. With 1020 bytes waiting,
    // 4 of the next 10 are kept.
    const size_t room = kMaxTyped - pending.size();
    pending.append(utf8.substr(0, std::min(room, utf8.size())));
}

bool EventSystem::WantsTextInput() const {
    GameObject* go = selected.Get();
    const Selectable* s = go ? go->GetComponent<Selectable>() : nullptr;
    return s && s->WantsTextInput();
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // The selecting flag makes a call from inside OnDeselect or OnSelect do nothing, which stops
    // two controls from passing the selection back and forth without end.
    if (selecting || selected.Get() == object) return;
    selecting = true;
    GameObject* old = selected.Get();
    // Changed before the callbacks, so they already see the new selection.
    selected.Reset(object);
    if (old)
        if (Selectable* s = old->GetComponent<Selectable>()) s->OnDeselect();
    if (object)
        if (Selectable* s = object->GetComponent<Selectable>()) s->OnSelect();
    selecting = false;
}

// With downOnly false a slot lifted in this frame is found as well, so queries still work on the
// lifting frame.
EventSystem::Pointer* EventSystem::Find(int fingerId, bool downOnly) {
    for (Pointer& p : pointers)
        if (p.fingerId == fingerId && (p.down || (!downOnly && p.frame == engine.time.frameCount))) return &p;
    return nullptr;
}

EventSystem::Pointer* EventSystem::Allocate(int fingerId) {
    Pointer* free = nullptr;
    for (Pointer& p : pointers) {
        if (p.down) continue;
        // Prefer a slot not lifted this frame: its hit still answers queries.
        if (!free || (free->frame == engine.time.frameCount && p.frame != engine.time.frameCount)) free = &p;
    }
    // Happens when every slot is held by a finger that is down; Process then leaves the touch out
    // for this frame.
    if (!free) return nullptr;
    *free = Pointer{};
    free->fingerId = fingerId;
    free->down = true;
    return free;
}

GameObject* EventSystem::HitAt(Vec2 screen) {
    CanvasSystem* canvases = engine.FindSystem<CanvasSystem>();
    Graphic* g = canvases ? canvases->Raycast(screen) : nullptr;
    return g ? &g->gameObject() : nullptr;
}

// Leaves delta untouched, so the movement set in Process survives the later refills.
void EventSystem::Fill(PointerEventData& data, const Pointer& p) const {
    data.pointerId = p.fingerId;
    data.position = p.position;
    data.pressPosition = p.pressPosition;
    data.pointerEnter = p.hit.Get();
    data.pointerPress = p.press.Get();
    data.pointerDrag = p.drag.Get();
    data.dragging = p.dragging;
    data.eligibleForClick = p.eligibleForClick;
}

void EventSystem::Process() {
    Input& input = engine.GetSystem<Input>();
    const uint64_t now = engine.time.frameCount;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch t = input.GetTouch(i);
        Pointer* p = Find(t.fingerId, true);
        if (t.phase == TouchPhase::Began || !p) {
            // A new touch under an id that is still down: the old press is cancelled and its
            // hovers left before the slot is claimed anew.
            if (p) {
                PointerEventData data;
                Fill(data, *p);
                Release(*p, data, true);
                Hover(*p, nullptr, data);
                p->down = false;
            }
            p = Allocate(t.fingerId);
            if (!p) continue;
            p->pressPosition = t.position;
            // Such a finger gets enter and exit only: press and drag stay empty, so Move returns
            // early and Release has no one to tell.
            if (t.phase != TouchPhase::Began) p->eligibleForClick = false; // a finger first seen mid-touch
        }
        // Marks the slot as seen; the loop at the end cancels every down slot without this frame's
        // number.
        p->frame = now;
        p->position = t.position;
        GameObject* over = HitAt(t.position);
        p->hit.Reset(over);
        PointerEventData data;
        Fill(data, *p);
        data.delta = t.deltaPosition;
        // Comes before Press, so an object hears enter before down.
        Hover(*p, over, data);
        if (t.phase == TouchPhase::Began) {
            Press(*p, data);
            continue;
        }
        // Comes before Release, so a last movement on the lifting frame can still start a drag and
        // rule out the click.
        Move(*p, data);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Release(*p, data, t.phase == TouchPhase::Canceled);
            Hover(*p, nullptr, data);
            // The hit is kept on purpose: GetHitObject still answers from it for the rest of this
            // frame.
            p->down = false;
        }
    }
    // A finger that vanished without an end counts as cancelled.
    for (Pointer& p : pointers)
        if (p.down && p.frame != now) {
            PointerEventData data;
            Fill(data, p);
            Release(p, data, true);
            Hover(p, nullptr, data);
            p.down = false;
            p.hit.Reset();
        }
}

// Runs on every step while the system is disabled. The first one cancels held fingers; after that
// there is only the hit to clear.
void EventSystem::ReleaseAll() {
    for (Pointer& p : pointers) {
        if (!p.down) {
            p.hit.Reset();
            continue;
        }
        PointerEventData data;
        Fill(data, p);
        Release(p, data, true);
        Hover(p, nullptr, data);
        p.down = false;
        p.hit.Reset();
    }
}

void EventSystem::Press(Pointer& p, PointerEventData& data) {
    GameObject* over = p.hit.Get();
    p.pressPosition = p.position;
    p.eligibleForClick = true;
    p.dragging = false;

    Selectable* control = FindSelectable(over);
    SetSelectedGameObject(control && control->IsInteractable() ? &control->gameObject() : nullptr);

    GameObject* press = FindHandler<PointerDownHandler>(over);
    Fill(data, p);
    // Fill copied p.press, which is not set until the down handlers have run, so the target is put
    // in by hand.
    data.pointerPress = press;
    Execute<PointerDownHandler>(press, [&](PointerDownHandler& h) { h.OnPointerDown(data); });
    // A fallback found only now gets no down event, but it can still receive the click.
    if (!press) press = FindHandler<PointerClickHandler>(over);
    p.press.Reset(press);
    p.drag.Reset(FindHandler<DragHandler>(over));
}

void EventSystem::Move(Pointer& p, PointerEventData& data) {
    GameObject* drag = p.drag.Get();
    if (!drag) return;
    if (!p.dragging) {
        // Compares squares to avoid a root. At a threshold of 10, an offset of (6, 7) gives 85 and
        // waits; (6, 8) gives 100 and starts the drag.
        if ((p.position - p.pressPosition).SqrMagnitude() < dragThreshold * dragThreshold) return;
        p.dragging = true;
        p.eligibleForClick = false;
        Fill(data, p);
        Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(data); });
        GameObject* press = p.press.Get();
        // When the pressed object is also the dragged one it keeps its press and hears PointerUp
        // in Release. Any other is told now and forgotten, so it is not told twice.
        if (press && press != drag) {
            Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(data); });
            p.press.Reset();
        }
    }
    if (data.delta == Vec2{}) return;
    Fill(data, p);
    Execute<DragHandler>(p.drag.Get(), [&](DragHandler& h) { h.OnDrag(data); });
}

void EventSystem::Release(Pointer& p, PointerEventData& data, bool cancelled) {
    GameObject* press = p.press.Get();
    // Decided before the up handlers run, as they may change the scene. The search climbs from the
    // hit, so lifting over a child of the pressed button still clicks. If a child took the press
    // and only its parent handles clicks, the two differ and no click is sent.
    const bool click =
        press && !cancelled && p.eligibleForClick && FindHandler<PointerClickHandler>(p.hit.Get()) == press;
    Fill(data, p);
    Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(data); });
    if (click) Execute<PointerClickHandler>(p.press.Get(), [&](PointerClickHandler& h) { h.OnPointerClick(data); });
    if (p.dragging) Execute<EndDragHandler>(p.drag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(data); });
    // Emptied last, so releasing the slot again would tell no one.
    p.press.Reset();
    p.drag.Reset();
    p.dragging = false;
    p.eligibleForClick = false;
}

void EventSystem::Hover(Pointer& p, GameObject* over, PointerEventData& data) {
    std::array<Ref<GameObject>, kMaxHoverDepth> chain{};
    int count = 0;
    // Runs from the innermost object outwards; ancestors beyond kMaxHoverDepth get no enter or
    // exit.
    for (GameObject* go = over; go && count < kMaxHoverDepth; go = go->Parent())
        chain[static_cast<size_t>(count++)].Reset(go);
    const auto contains = [](const auto& list, int n, const Ref<GameObject>& r) {
        for (int i = 0; i < n; ++i)
            if (list[static_cast<size_t>(i)] == r) return true;
        return false;
    };
    Fill(data, p);
    for (int i = 0; i < p.hoveredCount; ++i) {
        const Ref<GameObject>& old = p.hovered[static_cast<size_t>(i)];
        // Only objects missing from the new chain hear exit. Moving from one child to its sibling
        // exits the first and enters the second, while their shared parent hears nothing.
        if (!contains(chain, count, old))
            Execute<PointerExitHandler>(old.Get(), [&](PointerExitHandler& h) { h.OnPointerExit(data); });
    }
    // Backwards through the chain, so parents are entered before their children.
    for (int i = count; i-- > 0;) {
        const Ref<GameObject>& now = chain[static_cast<size_t>(i)];
        if (!contains(p.hovered, p.hoveredCount, now))
            Execute<PointerEnterHandler>(now.Get(), [&](PointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
    p.hovered = chain;
    p.hoveredCount = count;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) { return enabled && GetHitObject(fingerId) != nullptr; }

GameObject* EventSystem::GetHitObject(int fingerId) {
    if (!enabled) return nullptr;
    // Find may also return a down slot last seen in an earlier frame, whose hit is out of date;
    // hence the second frame test.
    if (Pointer* p = Find(fingerId, false); p && p->frame == engine.time.frameCount) return p->hit.Get();
    // Not processed this frame (the system came up mid-frame): test the touch now.
    Input* input = engine.FindSystem<Input>();
    const Touch* t = input ? input->FindTouch(fingerId) : nullptr;
    return t ? HitAt(t->position) : nullptr;
}

} // namespace eng
