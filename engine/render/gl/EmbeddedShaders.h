#pragma once
#include <cstddef>
#include <string_view>

namespace eng {

// The engine's own GLSL files (engine/render/shaders), built into the binary (the source
// is generated at build time from the files themselves).
class EmbeddedShaders {
public:
    // The text of a file such as "Sprite.glsl"; empty when there is none.
    static std::string_view Find(std::string_view fileName);
    static size_t Count();
};

} // namespace eng
