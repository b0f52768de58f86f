#pragma once
#include "engine/core/Matrix4.h"
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectPlacement.h"
#include <array>

namespace eng {

class Canvas;
class CanvasGroup;
class Graphic;

// The rectangle of an interface object, laid out inside its parent's rectangle.
// Anchors are fractions of the parent rectangle (min and max; equal anchors pin
// a point, different ones stretch); the pivot is a fraction of this rectangle;
// anchoredPosition places the pivot relative to the anchor point; sizeDelta is
// the size beyond the anchors' span (the plain size when the anchors meet).
//
// The object's Transform adds its localScale and localRotation about the pivot;
// its localPosition plays no part (the layout places the object). An object
// under a canvas without a RectTransform fills its parent's rectangle. Results
// are computed from the current fields whenever they are asked for.
class RectTransform final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};

    // Corners relative to the anchor corners (lower-left and upper-right).
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Fills the parent with the given insets (left/bottom, right/top).
    void Stretch(Vec2 insetMin = {}, Vec2 insetMax = {});

    // The rectangle in canvas units in this object's space (origin at the pivot).
    Rect GetRect() const;
    Vec2 GetSize() const { return GetRect().Size(); }
    // The canvas this rectangle lies on, or nullptr.
    Canvas* GetCanvas() const;
    // Rectangle and matrix to screen pixels; false when not under a canvas.
    bool GetPlacement(RectPlacement& out) const;
    // Corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec2, 4> GetScreenCorners() const;
    // Bounds of the corners in screen pixels.
    Rect GetScreenRect() const;
    // A screen point in this rectangle's space (origin at the pivot, canvas
    // units); false when not under a canvas or scaled to nothing.
    bool ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screen) const;

    // --- layout rules, shared with the canvas pass ---
    // Places a child rectangle inside its parent's placement; rect may be
    // nullptr (the child fills the parent).
    static RectPlacement Place(const RectPlacement& parent, const RectTransform* rect, const Transform& transform);
    // Placement of any object; false when no canvas is above it (it is then
    // laid out in an empty parent at the origin).
    static bool Resolve(const GameObject& object, RectPlacement& out);
    // Screen point to the placement's space; false for a degenerate matrix.
    static bool ToLocal(const Matrix4& toScreen, Vec2 screen, Vec2& local);

private:
    friend class CanvasSystem;
    // What the canvas pass found on this object, valid while the component set
    // keeps its signature.
    struct PartsCache {
        uint64_t signature = 0;
        Graphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
        bool canvas = false;
    };
    PartsCache parts;
};

} // namespace eng
