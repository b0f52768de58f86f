#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace eng {

// PNG files in memory, for any thread: pixels are RGBA8 with rows bottom-up
// (as GL reads them and Texture2D keeps them); files run top-down.
class PngCodec {
public:
    // An RGB file (alpha dropped) or an RGBA one. Empty on failure.
    static std::vector<uint8_t> Encode(std::span<const uint8_t> rgba, int width, int height, bool keepAlpha = false);
    // False for anything that is not a whole PNG (a truncated file included).
    static bool Decode(std::span<const uint8_t> file, std::vector<uint8_t>& rgba, int& width, int& height);
    // Whether the bytes start like a PNG file.
    static bool LooksLikePng(std::span<const uint8_t> file);
};

} // namespace eng
