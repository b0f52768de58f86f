/*
 * Moves pixels between a render backend, memory and PNG files. Capture or ReadPng fills the size
 * and the RGBA rows, and WritePng turns them into an RGB file. The stb settings used on the way
 * are globals, so each method sets them just around its own call.
 */
#include "platform/headless/Screenshot.h"
#include "engine/core/Log.h"
#include "engine/render/RenderBackend.h"
#include <filesystem>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace eng {

bool Screenshot::Capture(RenderBackend& backend, RenderTexture* source, int w, int h) {
    if (w <= 0 || h <= 0 || !backend.ReadPixels(source, 0, 0, w, h, rgba)) return false;
    width = w;
    height = h;
    return true;
}

bool Screenshot::WritePng(const std::string& path, bool fast) const {
    // Widening to size_t before multiplying keeps a large picture's byte count from overflowing
    // int.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4u) {
        Log::Error("No pixels to write to " + path);
        return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3u);
    // Bottom-up rows become a top-down file; alpha is dropped (a window shows none).
    for (int y = 0; y < height; ++y) {
        // With a height of 4, file row 0 comes from stored row 3 and file row 3 from stored row 0.
        const uint8_t* src = At(0, height - 1 - y);
        uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3u;
        for (int x = 0; x < width; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    const int previousLevel = stbi_write_png_compression_level;
    stbi_write_png_compression_level = fast ? 1 : 8;
    const int ok = stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3);
    stbi_write_png_compression_level = previousLevel;
    if (!ok) Log::Error("Cannot write " + path);
    return ok != 0;
}

bool Screenshot::ReadPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    stbi_set_flip_vertically_on_load(0);
    if (!data) return false;
    width = w;
    height = h;
    // stbi_load was asked for 4 channels, so the buffer holds four bytes a pixel whatever the
    // file's own channel count.
    rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    stbi_image_free(data);
    return true;
}

} // namespace eng
