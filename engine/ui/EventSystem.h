#pragma once
#include "engine/core/Vec2.h"
#include "engine/input/Input.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/Ref.h"
#include "engine/ui/PointerEventData.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class CanvasSystem;
class Engine;
class GameObject;

// Turns this frame's touches into pointer events, at FrameStage::Input right
// after the Input system (it makes sure Input exists first). Per finger:
//   - down: the top-most raycast target under it is hit; the first object from
//     it upwards with a PointerDownHandler takes the press (else the first with
//     a PointerClickHandler), the first with a DragHandler will take drags, and
//     the control under it is selected (or the selection cleared);
//   - moving: enter/exit follow the objects under the finger; once it has moved
//     dragThreshold pixels from where it came down the press becomes a drag
//     (BeginDrag, then Drag on every movement; the press is no longer a click,
//     and a pressed object other than the dragged one is told PointerUp);
//   - up: PointerUp to the pressed object, PointerClick when it lifts over the
//     object it pressed without having dragged, EndDrag to a dragged one, and
//     exit from everything it was over. A cancelled touch never clicks.
// Each event goes to every active, enabled component of that object which
// implements the handler. Nothing allocates per frame.
class EventSystem final : public EngineSystem {
public:
    static constexpr int kMaxPointers = Input::kMaxTouches;
    static constexpr int kMaxHoverDepth = 16;

    explicit EventSystem(Engine& engine);
    static EventSystem& Get();

    // Off: no events, and no finger counts as over the interface.
    bool enabled = true;
    float dragThreshold = 10.0f; // pixels

    SystemOrder StepOrder() const override { return SystemOrder::Events; }
    void Step(FrameStage stage, Engine& engine) override;

    // Whether the finger, on the screen this frame (its lifting frame
    // included), is over a raycast target of a drawn canvas.
    bool IsPointerOverGameObject(int fingerId);
    // The object of the top-most raycast target under the finger, or nullptr.
    GameObject* GetHitObject(int fingerId);

    GameObject* GetSelectedGameObject() const { return selected.Get(); }
    // Tells the old selection OnDeselect and the new one OnSelect.
    void SetSelectedGameObject(GameObject* object);

    // --- typed text, fed by the platform (for example from SDL text input) ---
    void QueueTextInput(std::string_view utf8);
    // What was typed before this frame began.
    std::string_view TypedText() const { return typed; }
    // A focused text field waits for typing (the platform may show a keyboard).
    bool WantsTextInput() const;

private:
    struct Pointer {
        int fingerId = -1;
        bool down = false;
        uint64_t frame = 0; // last frame this finger was seen
        Vec2 position{};
        Vec2 pressPosition{};
        Ref<GameObject> hit;
        Ref<GameObject> press;
        Ref<GameObject> drag;
        std::array<Ref<GameObject>, kMaxHoverDepth> hovered{};
        int hoveredCount = 0;
        bool dragging = false;
        bool eligibleForClick = false;
    };

    void Process();
    Pointer* Find(int fingerId, bool downOnly);
    Pointer* Allocate(int fingerId);
    GameObject* HitAt(Vec2 screen);
    void Fill(PointerEventData& data, const Pointer& p) const;
    void Press(Pointer& p, PointerEventData& data);
    void Move(Pointer& p, PointerEventData& data);
    void Release(Pointer& p, PointerEventData& data, bool cancelled);
    void Hover(Pointer& p, GameObject* over, PointerEventData& data);
    void ReleaseAll();

    Engine& engine;
    std::array<Pointer, kMaxPointers> pointers{};
    Ref<GameObject> selected;
    bool selecting = false;
    std::string pending;
    std::string typed;
};

} // namespace eng
