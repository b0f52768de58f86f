#pragma once
#include "engine/render/RenderTextureHandle.h"
#include "engine/render/Texture.h"
#include <cstdint>

namespace eng {

enum class RenderTextureFormat { Default /* RGBA8 */, R8 };

// A texture that can be drawn into. Storage is made by the backend on Create().
class RenderTexture : public Texture {
public:
    RenderTexture(int w, int h, RenderTextureFormat format = RenderTextureFormat::Default, bool stencil = false);
    ~RenderTexture() override;

    RenderTextureFormat Format() const { return format; }
    bool HasStencil() const { return stencil; }

    bool Create();
    bool IsCreated() const { return created; }
    void Release();
    // Render textures whose storage exists now, for leak checks.
    static size_t CreatedCount();

    // From the engine's pool of temporary targets (reused by size and format).
    // Giving one back empties every handle on it.
    static RenderTextureHandle GetTemporary(int w, int h, RenderTextureFormat format = RenderTextureFormat::Default);
    static void ReleaseTemporary(const RenderTextureHandle& texture);

    // Bumped by each draw into the texture (null backend records it; tests read it).
    uint64_t drawCount = 0;

    // The graphics context was lost and came back with new, cleared storage
    // for every render texture: what each held must be drawn again.
    static void NotifyContentsLost();
    // True from such a loss until the owner says it drew the contents again.
    bool ContentsLost() const { return created && contentsEpoch != lostEpoch; }
    void MarkContentsRestored() { contentsEpoch = lostEpoch; }

private:
    RenderTextureFormat format;
    bool stencil;
    bool created = false;
    uint64_t contentsEpoch = 0;
    static uint64_t lostEpoch;
};

} // namespace eng
