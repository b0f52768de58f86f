#pragma once
#include "engine/core/Color.h"
#include "engine/render/Texture.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// An RGBA8 texture with its pixels kept on the CPU (rows bottom-up, as GL reads them).
class Texture2D : public Texture {
public:
    Texture2D(int w, int h);

    std::vector<uint8_t>& Pixels() { return pixels; }
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    void Fill(Color c);
    // Marks the pixels changed so the backend uploads them again.
    void Apply() { ++version; }

    // Loads a PNG (or other stb-readable) file; nullptr with a log line naming the file on failure.
    static std::shared_ptr<Texture2D> Load(const std::string& path);

    std::string name;

private:
    std::vector<uint8_t> pixels;
};

} // namespace eng
