/*
 * Ties a render texture's storage to the current engine's backend and counts the textures that
 * have storage. The created flag and the count change together, so repeated Create or Release
 * calls count once. Temporary textures come from the render system's pool.
 */
#include "engine/render/RenderTexture.h"
#include "engine/core/Check.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"

namespace eng {

namespace {
size_t createdTextures = 0;
}

uint64_t RenderTexture::lostEpoch = 0;

size_t RenderTexture::CreatedCount() { return createdTextures; }

// One bump marks every created texture as lost, because each compares its own epoch with this one.
void RenderTexture::NotifyContentsLost() { ++lostEpoch; }

RenderTexture::RenderTexture(int w, int h, RenderTextureFormat f, bool s) : format(f), stencil(s) {
    width = w;
    height = h;
}

RenderTexture::~RenderTexture() { Release(); }

bool RenderTexture::Create() {
    if (created) return true;
    if (!Engine::HasCurrent()) return false;
    created = Engine::Current().GetSystem<RenderSystem>().Backend().CreateRenderTexture(*this);
    // A failed attempt is not counted and leaves created false, so a later Create tries again.
    if (created) ++createdTextures;
    contentsEpoch = lostEpoch; // new storage starts cleared, as it should
    return created;
}

void RenderTexture::Release() {
    if (!created) return;
    // Flag and count are settled even when no engine is left to tell.
    created = false;
    --createdTextures;
    if (Engine::HasCurrent()) Engine::Current().GetSystem<RenderSystem>().Backend().ReleaseRenderTexture(*this);
}

RenderTextureHandle RenderTexture::GetTemporary(int w, int h, RenderTextureFormat f) {
    SB_CHECK(Engine::HasCurrent(), "RenderTexture::GetTemporary with no engine");
    return Engine::Current().GetSystem<RenderSystem>().GetTemporary(w, h, f);
}

void RenderTexture::ReleaseTemporary(const RenderTextureHandle& t) {
    if (t && Engine::HasCurrent()) Engine::Current().GetSystem<RenderSystem>().ReleaseTemporary(t);
}

} // namespace eng
