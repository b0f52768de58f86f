#pragma once
#include "engine/core/Color.h"
#include "engine/render/Texture.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// An RGBA8 texture with its pixels kept on the CPU (rows bottom-up, as GL reads them).
class Texture2D : public Texture {
public:
    Texture2D(int w, int h);

    std::vector<uint8_t>& Pixels() {
        Paint();
        return pixels;
    }
    const std::vector<uint8_t>& Pixels() const {
        Paint();
        return pixels;
    }
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    void Fill(Color c);
    // Marks the pixels changed so the backend uploads them again.
    void Apply() { ++version; }

    // Pixels made when first needed: `paint` is given the texture filled with
    // white (as a new one is) just before its pixels are first read or changed,
    // or at Paint(). Until then it holds no pixels. Replaces a paint not yet run.
    void PaintLater(std::function<void(Texture2D&)> paint);
    bool PaintPending() const { return static_cast<bool>(painter); }
    // Runs a pending paint now.
    void Paint() const {
        if (painter) RunPainter();
    }

    // A w x h texture whose pixels are made by `paint` when first needed (PaintLater).
    static std::shared_ptr<Texture2D> PaintedLater(int w, int h, std::function<void(Texture2D&)> paint);

    // Loads a PNG (or other stb-readable) file; nullptr with a log line naming the file on failure.
    static std::shared_ptr<Texture2D> Load(const std::string& path);

    std::string name;

private:
    void RunPainter() const;

    // Filled by a pending paint on first use, also through a const accessor.
    mutable std::vector<uint8_t> pixels;
    mutable std::function<void(Texture2D&)> painter;
};

} // namespace eng
