#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "outline/MoveAlongPath.h"
#include <memory>
#include <vector>

namespace eng {
class LineRenderer;
class SpriteRenderer;
} // namespace eng

// One continuous stroke of an outline. The whole line is built once; the
// material value "_DrawUVDistance" reveals it up to the drawn length while a
// walker carries the head dot along the same path. The object carries a
// LineRenderer, its first child the dotted guide (DotLineGenerator), and two
// sprite renderers serve as start and head dots.
class SubOutline : public eng::Component {
public:
    static inline const int shaderId_DrawUVDistance = eng::Shader::PropertyToID("_DrawUVDistance");
    static inline const int shaderId_Color = eng::Shader::PropertyToID("_Color");

    // --- editor ---
    float radius = 2.0f; // the line's width
    eng::Ref<eng::SpriteRenderer> startDot;
    eng::Ref<eng::SpriteRenderer> endDot;
    // Shared by the template's strokes: a wholly drawn line that looks the
    // same through it draws with it, so the drawn lines can go out in one draw.
    std::shared_ptr<eng::Material> drawnMaterial;

    // --- set by the owner before Initialize ---
    std::vector<eng::Vec2> points; // world coordinates, at least two; the walker reads this array
    bool loop = false;             // the last point lies on the first

    // Builds the line, the guide and the walker from points; once per stroke,
    // or again after ResetState with new points.
    void Initialize();
    // Adds distance to the drawn length and moves the head (NaN or negative:
    // nothing; infinite: the rest and 1 more). Allocates nothing.
    void Draw(float distance);
    eng::Vec2 GetCurrentDrawPosition() const { return moveAlongPath.CurrentPosition(); }
    // drawLength / totalLength, the material's reveal value; 0 or 1 for a stroke of no length.
    float RevealValue() const;
    float GetDrawLength() const { return drawLength; } // may pass TotalLength()
    // Draws the rest at once (0.01 past the end) and shows both dots.
    void ForceCompleted();
    // Back to undrawn; the guide's visibility is left alone.
    void ResetState();
    void SetDotsVisible(bool flag);
    void SetColor(eng::Color color);
    // The line and both dots take this shared material; later progress and
    // colour writes still go to the own copy, which no longer shows.
    void SetLineMaterial(const std::shared_ptr<eng::Material>& shared);

    // --- state, read only: built by Initialize and changed by drawing ---
    float TotalLength() const { return totalLength; }
    eng::Vec2 Center() const { return center; } // of the points' box
    eng::Vec2 Size() const { return size; }
    bool IsCompleted() const { return moveAlongPath.IsCompleted(); }
    bool IsStartDotVisible() const { return isStartDotVisible; }
    // The line renderer's own copy, kept even after SetLineMaterial: progress and colour go to it.
    const std::shared_ptr<eng::Material>& OwnMaterial() const { return material; }

private:
    float totalLength = 0.0f;
    float drawLength = 0.0f; // may pass totalLength
    std::shared_ptr<eng::Material> material;
    MoveAlongPath moveAlongPath;
    bool isStartDotVisible = false;
    eng::Vec2 center{};
    eng::Vec2 size{};

    // Which material the line draws with, and whether it draws at all (not
    // before any of it is revealed).
    void ShowLine();
    void ShowDots();
    void SetDotActive(const eng::Ref<eng::SpriteRenderer>& dot, bool active);
    void PlaceDot(const eng::Ref<eng::SpriteRenderer>& dot, eng::Vec2 position);

    eng::Ref<eng::LineRenderer> lineRenderer;
    bool lineMaterialGiven = false; // SetLineMaterial decides the line's looks
};
