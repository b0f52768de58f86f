#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class RenderBackend;
class RenderTexture;

// Pixels read back from a backend, and PNG files of them. Pixel rows are
// kept bottom-up, as GL reads them; files are written top-down, RGB.
class Screenshot {
public:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // bottom-up rows

    // Reads w x h pixels of a target (nullptr = the screen). False when the
    // backend cannot read pixels (the null backend).
    bool Capture(RenderBackend& backend, RenderTexture* source, int w, int h);
    // RGB PNG; makes the folder if needed. `fast` trades size for speed.
    bool WritePng(const std::string& path, bool fast = false) const;
    // Loads a PNG into bottom-up RGBA rows; false when it cannot be read.
    bool ReadPng(const std::string& path);

    // The pixel at (x, y) from the bottom-left, as RGBA.
    const uint8_t* At(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
    }
};

} // namespace eng
