#pragma once
#include <cstdint>

namespace eng {

class RenderTexture;

// Handle on a render texture lent by the engine's pool. Generation-checked:
// once the texture is given back the handle reads empty for good, even after
// its slot is lent again, and so does a handle that outlives its engine. A
// material holding one samples nothing (the backend's white) from then on.
class RenderTextureHandle {
public:
    RenderTextureHandle() = default;

    // The texture while it is lent out; nullptr once given back (or never set).
    RenderTexture* Get() const;
    // Reaching through an empty or stale handle is a programmer error; test with
    // operator bool or Get() first where the texture may be gone.
    RenderTexture* operator->() const;
    RenderTexture& operator*() const;
    explicit operator bool() const { return Get() != nullptr; }

    bool operator==(const RenderTextureHandle&) const = default;

private:
    friend class RenderSystem;
    RenderTextureHandle(uint32_t system_, uint32_t slot_, uint32_t generation_)
        : system(system_), slot(slot_), generation(generation_) {}

    uint32_t system = 0;
    uint32_t slot = 0;
    uint32_t generation = 0;
};

} // namespace eng
