/*
 * Resolves the handle anew at each access and keeps no pointer, so a texture given back between
 * two uses is noticed at the second one.
 */
#include "engine/render/RenderTextureHandle.h"
#include "engine/core/Check.h"
#include "engine/render/RenderSystem.h"

namespace eng {

RenderTexture* RenderTextureHandle::Get() const { return RenderSystem::Resolve(*this); }

RenderTexture* RenderTextureHandle::operator->() const {
    RenderTexture* t = Get();
    SB_CHECK(t != nullptr, "render texture handle used after its texture went back to the pool (or never set)");
    return t;
}

RenderTexture& RenderTextureHandle::operator*() const {
    RenderTexture* t = Get();
    SB_CHECK(t != nullptr, "render texture handle used after its texture went back to the pool (or never set)");
    return *t;
}

} // namespace eng
