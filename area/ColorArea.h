#pragma once
#include "area/DrawSegment.h"
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One paintable region of a level picture: a filled mesh over one or more
// polygons, a paint texture over their bounding rectangle, an optional
// collider, and the coverage points painting has to come near. Strokes become
// short pieces that grow in the scene, then are baked into the texture in the
// late step. All positions are level units; the area's objects sit at the
// level origin without rotation or scale.
class ColorArea : public eng::Component {
public:
    ColorArea();
    ~ColorArea() override;

    // --- editor: set by the template and the level, read by the area ---
    eng::Vec2 startPos{}; // where the pencil starts; read by the controller
    eng::Ref<eng::MeshRenderer> meshRenderer;
    eng::Ref<eng::MeshRenderer> patternRenderer; // same mesh, shown only while the pattern is on
    eng::Ref<eng::MeshRenderer> tempDrawMeshRenderer;
    std::shared_ptr<eng::Material> colorMaterial;
    std::shared_ptr<eng::Material> colorStencilMaskMaterial;
    std::shared_ptr<eng::Material> drawMaterial; // bakes pieces; its "_Color" fills

    // The three colours offered for this area, as the level sets them.
    eng::Color colorA = eng::Color::Clear();
    eng::Color colorB = eng::Color::Clear();
    eng::Color colorC = eng::Color::Clear();

    // --- set-up ---
    void Initialize(std::span<const eng::Vec2> points, bool useBound);
    // One mesh from all polygons; each is triangulated on its own.
    void Initialize(std::span<const std::vector<eng::Vec2>> psList, bool useBound);
    void SetAreaPoints(std::span<const eng::Vec2> points);
    // The area mesh's triangles are made when the area is first in sight (set
    // up active, or activated), not at set-up: a level's areas wait hidden
    // through its tracing, and the controller can ask for them here in a quiet
    // frame. True when this call made them.
    bool PrepareTriangles();
    bool TrianglesPending() const { return trianglesPending; }
    // Area mesh, pattern and temporary strokes take order, order + 1, order + 2.
    void SetLayerOrder(int order);
    void SetAsColorDrawMask(bool flag);
    void SetPatternEnabled(bool flag);
    // One of the authored points other than the last. With no points at all,
    // the centre of the area.
    eng::Vec2 GetRandomAreaPoint() const;

    // --- painting ---
    void Draw(eng::Vec2 p1, eng::Vec2 p2);
    void Fill();
    void ResetState();
    float GetDrawLength() const { return drawLength; }

    // --- state, read only: built by Initialize and changed by painting ---
    const std::shared_ptr<eng::Mesh>& AreaMesh() const { return mesh; }
    const std::shared_ptr<eng::Mesh>& TempDrawMesh() const { return tempDrawMesh; }
    const std::shared_ptr<eng::Mesh>& SnapDrawMesh() const { return snapDrawMesh; } // drawn by no renderer, only baked
    eng::RenderTexture* PaintTarget() const { return renderTexture.Get(); }
    const std::vector<DrawSegment>& TempDrawSegments() const { return tempDrawSegments; }
    const std::vector<DrawSegment>& SnapDrawSegments() const { return snapDrawSegments; } // empty between frames
    eng::Vec2 Center() const { return center; }
    eng::Vec2 Size() const { return size; }
    bool IsCompleted() const { return isCompleted; } // every coverage point reached
    bool IsFilled() const { return isFilled; }
    const std::vector<eng::Vec2>& CachedAreaPoints() const { return cachedAreaPoints; }   // as authored
    const std::vector<eng::Vec2>& RuntimeAreaPoints() const { return runtimeAreaPoints; } // not reached yet
    const eng::Ref<eng::PolygonCollider2D>& PolygonCollider() const { return polygonCollider; }

    // The running pattern pulse (inactive when the pattern is off).
    const eng::Tween& PatternTween() const { return patternTween; }
    // The paint texture shown now, as a material value: reads empty once the area gives it back.
    const eng::RenderTextureHandle& PaintTexture() const { return renderTexture; }
    // The one that takes the next paint (see backTexture).
    eng::RenderTexture* NextPaintTarget() const { return backTexture.Get(); }

    void OnEnable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // --- built by Initialize ---
    std::shared_ptr<eng::Mesh> mesh;
    // The polygons, one after another, until their triangles are made.
    std::vector<eng::Vec2> ringPoints;
    std::vector<size_t> ringSizes;
    bool trianglesPending = false;
    eng::RenderTextureHandle renderTexture; // the paint shown; borrowed from the temporary pool
    // The frame before may still be reading the texture shown, and drawing
    // into it would wait for that: new paint goes into this one instead, after
    // what the shown one has that it lacks, and then the two trade places.
    eng::RenderTextureHandle backTexture;
    // What a paint texture holds: which paint clear it was last cleared by
    // (0: unknown, as after a lost context) and how many of the pieces in
    // bakedPieces, in order, are baked into it since.
    struct PaintHeld {
        uint64_t clear = 0;
        size_t pieces = 0;
    };
    PaintHeld shownHolds;
    PaintHeld backHolds;
    uint64_t paintClears = 0;
    eng::Color clearedTo = eng::Color::White();
    uint64_t shownDrawnAtFrame = ~0ull; // frames rendered when the shown texture was last drawn into
    std::shared_ptr<eng::Mesh> tempDrawMesh;
    std::shared_ptr<eng::Mesh> snapDrawMesh; // drawn by no renderer, only baked
    std::vector<DrawSegment> tempDrawSegments;
    std::vector<DrawSegment> snapDrawSegments; // empty between frames
    // Every piece baked since the last reset, in order, and where each run of
    // one colour starts: a lost graphics context takes the paint textures'
    // contents, and the texture drawn into next lacks the last pieces, and
    // these bake them again.
    struct BakedRun {
        eng::Color color;
        size_t start = 0; // into bakedPieces
    };
    std::vector<DrawSegment> bakedPieces;
    std::vector<BakedRun> bakedRuns;
    eng::Color filledColor = eng::Color::White();
    eng::Vec2 center{};
    eng::Vec2 size{};
    float drawLength = 0.0f;
    bool isCompleted = false;

    int shaderId_CenterSize = 0;
    int shaderId_MainTex = 0;
    int shaderId_MainTex_ST = 0;
    int shaderId_Color = 0;
    int shaderId_Alpha = 0;

    std::vector<eng::Vec2> cachedAreaPoints;  // as authored, never changed
    std::vector<eng::Vec2> runtimeAreaPoints; // not reached yet; order carries no meaning

    bool isFilled = false;
    eng::Ref<eng::PolygonCollider2D> polygonCollider; // only when built with a bound

    void InitializeMesh(std::span<const std::vector<eng::Vec2>> psList, bool useBound);
    void BuildBound(std::span<const std::vector<eng::Vec2>> psList);
    void CreateRenderTexture(eng::Vec2 areaSize);
    void ReleaseRenderTexture();
    void CheckAreaPoints(eng::Vec2 start, eng::Vec2 end, float radius);
    void ReserveStrokeBuffers();
    void BuildTempDrawMesh();
    void BuildDrawMesh(std::span<const DrawSegment> segments, eng::Mesh& target);
    void ClearPaintTexture(eng::Color color);
    void KeepBaked();
    size_t BakedPieceCount() const { return bakedPieces.size(); }
    void UpdatePaint();
    void BakeRange(size_t from, size_t to);
    void ShowBack();
    void ReleaseAll();

    eng::Tween patternTween;
    // Reused by the per-frame mesh builds so painting allocates nothing once warm.
    std::vector<eng::Vec3> scratchPositions;
    std::vector<eng::Vec2> scratchUVs;
    std::vector<uint32_t> scratchIndices;
    eng::MaterialPropertyBlock scratchBlock;
    bool released = false;
};
