#pragma once
#include "engine/core/Vec2.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/EngineSystem.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/UIVertex.h"
#include <memory>
#include <vector>

namespace eng {

class Canvas;
class CanvasGroup;
class Engine;
class Font;
class GameObject;
class Graphic;
class Mesh;
class RectTransform;

// The interface's part of the frame: keeps the enabled canvases, draws them as
// the render system's overlay (one screen-space pass with an orthographic
// projection over the screen's pixels; camera canvases first by camera depth,
// then overlay canvases, each set by sortingOrder and then creation), and
// answers hit tests for the event system. Graphics rebuild their meshes in the
// pass only when they changed; in the steady state a frame allocates nothing.
//
// Draw items: mesh = the graphic's, model = its rectangle's matrix to screen
// pixels, mainTexture = its sprite's texture, the font atlas or a 1x1 white
// texture, material = its own or the default "UI" / "UIText" one, opacity =
// the product of the canvas groups above it (items at opacity 0 are skipped).
class CanvasSystem final : public EngineSystem, public RenderOverlay {
public:
    explicit CanvasSystem(Engine& engine);
    ~CanvasSystem() override;
    CanvasSystem(const CanvasSystem&) = delete;
    CanvasSystem& operator=(const CanvasSystem&) = delete;

    static CanvasSystem& Get();

    void Add(Canvas* canvas);
    void Remove(Canvas* canvas);
    // Enabled canvases in drawing order (the last is on top).
    const std::vector<Canvas*>& SortedCanvases();

    // The top-most graphic with raycastTarget under a screen point, skipping
    // inactive objects, disabled graphics and groups that let touches through.
    Graphic* Raycast(Vec2 screen);

    // The bundled font, loaded on first use from Font::DefaultPath(); nullptr
    // (reported once) when it cannot be loaded.
    Font* DefaultFont();
    const Texture* WhiteTexture() const { return white.get(); }
    const Material& DefaultMaterial() const { return *uiMaterial; }
    const Material& DefaultTextMaterial() const { return *textMaterial; }

    int DrawsLastFrame() const { return drawsLastFrame; }

    SystemOrder StepOrder() const override { return SystemOrder::Canvas; }
    void Step(FrameStage stage, Engine& engine) override;
    void Shutdown(Engine& engine) override;
    void DrawOverlay(RenderBackend& backend, int screenWidth, int screenHeight) override;

    // Copies vertices into a mesh as quads (used by graphics when they rebuild).
    void Upload(Mesh& mesh, const std::vector<UIVertex>& vertices);

private:
    // The components the canvas pass looks at on one object.
    struct Parts {
        RectTransform* rect = nullptr;
        CanvasGroup* group = nullptr; // enabled ones only
        Graphic* graphic = nullptr;   // enabled ones only
        bool canvas = false;
    };
    static Parts PartsOf(const GameObject& object);
    void Sort();
    void DrawTree(RenderBackend& backend, const Canvas& canvas, float scale, GameObject& object,
                  const RectPlacement& placement, float alpha);
    void RaycastTree(const Canvas& canvas, GameObject& object, const RectPlacement& placement, bool blocks, Vec2 screen,
                     Graphic*& hit);

    Engine& engine;
    std::vector<Canvas*> canvases;
    std::vector<Canvas*> sorted;
    std::shared_ptr<Texture2D> white;
    std::shared_ptr<Material> uiMaterial;
    std::shared_ptr<Material> textMaterial;
    std::shared_ptr<Font> defaultFont;
    bool fontTried = false;
    bool overlayAdded = false;
    int draws = 0;
    int drawsLastFrame = 0;
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
};

} // namespace eng
