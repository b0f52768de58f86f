#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec3.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include <span>
#include <vector>

namespace eng {

// A ribbon through a list of positions. Texture u runs 0 → 1 along the line
// in proportion to length; v runs 0 (right side) → 1 (left side). Joins are
// mitred (limited to twice the width) so corners stay closed.
class LineRenderer : public Renderer {
public:
    LineRenderer();

    bool useWorldSpace = true;

    void SetPositions(std::span<const Vec3> p);
    // The same, taking the vector's storage instead of copying it.
    void SetPositions(std::vector<Vec3>&& p);
    const std::vector<Vec3>& Positions() const { return positions; }
    size_t PositionCount() const { return positions.size(); }

    void SetWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
        dirty = true;
    }
    float StartWidth() const { return startWidth; }
    float EndWidth() const { return endWidth; }
    void SetLoop(bool v) {
        loop = v;
        dirty = true;
    }
    bool Loop() const { return loop; }
    void SetColors(Color start, Color end) {
        startColor = start;
        endColor = end;
        dirty = true;
    }

    // Room for the ribbon of the current positions, so that its first build
    // allocates nothing; the build itself waits for the first draw.
    void Reserve();

    const Mesh* DrawMesh() override;
    Matrix4 DrawMatrix() const override { return useWorldSpace ? Matrix4::Identity() : transform().LocalToWorld(); }

private:
    void Rebuild();
    static size_t RibbonPoints(size_t positions, bool loop) {
        return positions < 2 ? 0 : loop ? positions + 1 : positions;
    }

    std::vector<Vec3> positions;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    bool loop = false;
    Color startColor = Color::White();
    Color endColor = Color::White();
    Mesh ribbon; // built in place: its storage keeps its capacity
    bool dirty = true;
};

} // namespace eng
