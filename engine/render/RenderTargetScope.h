#pragma once
#include "engine/render/Graphics.h"

namespace eng {

// Immediate drawing into `target` for the life of the scope; the target that
// was current before comes back when it ends, on every path out.
class RenderTargetScope {
public:
    explicit RenderTargetScope(RenderTexture* target) : previous(Graphics::GetRenderTarget()) {
        Graphics::SetRenderTarget(target);
    }
    ~RenderTargetScope() { Graphics::SetRenderTarget(previous); }
    RenderTargetScope(const RenderTargetScope&) = delete;
    RenderTargetScope& operator=(const RenderTargetScope&) = delete;

private:
    RenderTexture* previous;
};

} // namespace eng
