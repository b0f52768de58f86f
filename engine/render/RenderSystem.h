#pragma once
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
    struct PoolEntry {
        std::unique_ptr<RenderTexture> texture;
        uint32_t generation = 0; // of the present loan; 0 while in the pool
    };

    Engine& engine;
    std::unique_ptr<RenderBackend> backend;
    std::vector<Renderer*> renderers;
    std::vector<Renderer*> active; // this frame's enabled renderers, in draw order
    std::vector<Renderer*> sorted;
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
};

} // namespace eng
