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
    // Sides above this are refused unread: a few bytes of header can ask for gigabytes.
    static constexpr int kMaxSide = 16384;

    // False for anything that is not a whole PNG (a truncated file included),
    // or whose header declares a side longer than maxSide.
    static bool Decode(std::span<const uint8_t> file, std::vector<uint8_t>& rgba, int& width, int& height,
                       int maxSide = kMaxSide);
    // The width and height a PNG's header declares, without decoding it. False when it is no PNG.
    static bool ReadSize(std::span<const uint8_t> file, int& width, int& height);
    // Whether the bytes start like a PNG file.
    static bool LooksLikePng(std::span<const uint8_t> file);
};

} // namespace eng
