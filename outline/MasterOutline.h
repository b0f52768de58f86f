#pragma once
#include "engine/core/Vec2.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Template.h"
#include "outline/SplineCurve.h"
#include "outline/SubOutline.h"
#include <memory>
#include <span>
#include <vector>

// One outline of a level's picture: the strokes cut from one spline at its
// corners, drawn strictly one after another. Owns its strokes as children.
class MasterOutline : public eng::Component {
public:
    eng::Template subOutlineTemplate; // instantiated once per curve

    // One stroke per curve, in order (each curve at least two points); once per instance.
    void Initialize(std::span<const SplineCurve> curves);
    void SetLineMaterial(const std::shared_ptr<eng::Material>& material);
    void ResetState();
    // Completes every stroke; the current index is left where it was.
    void ForceCompleted();
    // Feeds the current stroke. The distance that carries a stroke past its end
    // is dropped: the next stroke starts with the next call.
    void Draw(float distance);
    float GetDrawLength() const;
    void SetDotsVisible(bool flag);

    eng::Vec2 GetStartPosition() const { return startPosition; }
    eng::Vec2 GetEndPosition() const { return endPosition; }
    eng::Vec2 GetStartDirection() const { return startDirection; }
    eng::Vec2 GetEndDirection() const { return endDirection; }
    eng::Vec2 GetCurrentPosition() const;

    // --- state, read only: built by Initialize and changed by drawing ---
    bool IsCompleted() const { return isCompleted; }
    float TotalLength() const { return totalLength; }
    eng::Vec2 Center() const { return center; } // of the union of the strokes' boxes
    eng::Vec2 Size() const { return size; }
    int CurrentSubOutlineIndex() const { return currentSubOutlineIndex; }
    size_t SubOutlineCount() const { return subOutlines.size(); }
    SubOutline* GetSubOutline(size_t i) const { return subOutlines[i].Get(); }

private:
    bool isCompleted = false;
    float totalLength = 0.0f;
    eng::Vec2 center{};
    eng::Vec2 size{};
    std::vector<eng::Ref<SubOutline>> subOutlines;
    int currentSubOutlineIndex = 0;
    eng::Vec2 startPosition{};
    eng::Vec2 startDirection{};
    eng::Vec2 endPosition{};
    eng::Vec2 endDirection{};
};
