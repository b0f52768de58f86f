#pragma once
#include "engine/render/DrawBatcher.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTextureHandle.h"
#include "engine/scene/EngineSystem.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Camera;
class Renderer;
class Engine;

// Something drawn after the cameras in screen space (the interface canvas).
class RenderOverlay {
public:
    virtual ~RenderOverlay() = default;
    virtual void DrawOverlay(RenderBackend& backend, int screenWidth, int screenHeight) = 0;
};

// Draws every enabled camera (by depth) with its renderers (by sorting order,
// then creation), then the overlays, at the frame's render stage. Owns the
// backend and the pool of temporary render textures.
class RenderSystem : public EngineSystem {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;

    void SetBackend(std::unique_ptr<RenderBackend> b);
    RenderBackend& Backend() { return *backend; }

    void SetScreenSize(int w, int h) {
        screenWidth = w;
        screenHeight = h;
    }
    int ScreenWidth() const { return screenWidth; }
    int ScreenHeight() const { return screenHeight; }

    void AddRenderer(Renderer* r);
    void RemoveRenderer(Renderer* r);
    void AddCamera(Camera* c);
    void RemoveCamera(Camera* c);
    void AddOverlay(RenderOverlay* o);
    void RemoveOverlay(RenderOverlay* o);
    Camera* MainCamera() const;
    size_t RendererCount() const { return renderers.size(); }
    // How many frames had to sort the renderers again (one was added, or an order changed).
    uint64_t RendererSorts() const { return renderSorts; }
    // Frames drawn so far (what was drawn into before the last one may be on screen).
    uint64_t FramesRendered() const { return framesRendered; }
    // Batchable renderers next to each other in a camera's draw order, with
    // one material and main texture, go out as one draw (on by default).
    void SetBatching(bool on) { batching = on; }
    bool Batching() const { return batching; }
    const DrawBatcher& Batcher() const { return batcher; }

    // Temporary render textures, reused by size and format. Giving one back
    // empties every handle on it; giving back an empty or stale handle does nothing.
    RenderTextureHandle GetTemporary(int w, int h, RenderTextureFormat format);
    void ReleaseTemporary(const RenderTextureHandle& handle);
    // The lent texture a handle names, or nullptr once given back or when its
    // system is gone.
    static RenderTexture* Resolve(const RenderTextureHandle& handle);
    size_t PooledCount() const { return pool.size(); }
    size_t PooledInUse() const;

    // Immediate drawing state.
    void SetRenderTarget(RenderTexture* t);
    RenderTexture* RenderTarget() const { return currentTarget; }

    SystemOrder StepOrder() const override { return SystemOrder::Render; }
    void Step(FrameStage stage, Engine& engine) override;
    void Shutdown(Engine& engine) override;
    // Draws one frame now (the render stage calls this).
    void RenderFrame();

private:
    // Draws the batchable renderers gathered so far: alone, or merged.
    void FlushRun();

    struct PoolEntry {
        std::unique_ptr<RenderTexture> texture;
        uint32_t generation = 0; // of the present loan; 0 while in the pool
    };

    Engine& engine;
    std::unique_ptr<RenderBackend> backend;
    std::vector<Renderer*> renderers;
    std::vector<Renderer*> active; // this frame's enabled renderers, in draw order
    // The run being gathered: batchable neighbours with one material and main texture.
    Renderer* runFirst = nullptr;
    const Mesh* runFirstMesh = nullptr;
    const Material* runMaterial = nullptr;
    const Texture* runTexture = nullptr;
    Matrix4 runFirstModel{};
    DrawBatcher batcher;
    bool batching = true;
    std::vector<Camera*> cameras;
    std::vector<Camera*> sortedCameras;
    std::vector<RenderOverlay*> overlays;
    std::vector<PoolEntry> pool;
    // Never repeats within a system, so no later loan can answer to an old handle.
    uint32_t lastGeneration = 0;
    const uint32_t id;
    RenderTexture* currentTarget = nullptr;
    int screenWidth = 720;
    int screenHeight = 1280;
    uint64_t renderSorts = 0;
    uint64_t framesRendered = 0;
};

} // namespace eng
