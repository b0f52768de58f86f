/*
 * Keeps an image's pixels in memory and fills them from a file, from direct edits or from a paint
 * function run on demand. A pending paint leaves the pixel vector empty, and the accessors call
 * Paint() first, so the pixels exist before they are touched. Edits do not change the version
 * themselves; Apply() does that once they are done.
 */
#include "engine/render/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include <algorithm>
#include <cstring>
#include <stb/stb_image.h>

namespace eng {

Texture2D::Texture2D(int w, int h) {
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 255);
}

void Texture2D::PaintLater(std::function<void(Texture2D&)> paint) {
    painter = std::move(paint);
    if (!painter) return;
    pixels = {};
    // The new version makes the backend upload again, and that upload reads Pixels(), which runs
    // the paint.
    ++version;
}

std::shared_ptr<Texture2D> Texture2D::PaintedLater(int w, int h, std::function<void(Texture2D&)> paint) {
    // Made as 0 x 0 so the constructor allocates no pixels; RunPainter uses the real size set
    // below.
    auto texture = std::make_shared<Texture2D>(0, 0);
    texture->width = w;
    texture->height = h;
    texture->PaintLater(std::move(paint));
    return texture;
}

void Texture2D::RunPainter() const {
    // Taken out first: the paint itself goes through the accessors.
    const std::function<void(Texture2D&)> paint = std::move(painter);
    // A moved-from std::function may still hold something, so it is emptied by hand; otherwise
    // SetPixel inside the paint would start it again.
    painter = nullptr;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 255);
    paint(const_cast<Texture2D&>(*this));
}

// Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
static uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }

void Texture2D::SetPixel(int x, int y, Color c) {
    Paint();
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
    pixels[i] = ToByte(c.r);
    pixels[i + 1] = ToByte(c.g);
    pixels[i + 2] = ToByte(c.b);
    pixels[i + 3] = ToByte(c.a);
}

Color Texture2D::GetPixel(int x, int y) const {
    Paint();
    // Reads outside the image take the nearest edge pixel, while SetPixel ignores writes there.
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
    return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

void Texture2D::Fill(Color c) {
    Paint();
    const uint8_t bytes[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    const size_t size = pixels.size() / 4u * 4u;
    if (size == 0) return;
    // One pixel, then the filled part copied onto the rest, doubling: a few block copies, not a call a pixel.
    std::memcpy(pixels.data(), bytes, 4u);
    // Ten pixels are 40 bytes: after the first 4, the copies are 4, 8, 16 and then the remaining
    // 8.
    for (size_t done = 4u; done < size;) {
        const size_t n = std::min(done, size - done);
        std::memcpy(pixels.data() + done, pixels.data(), n);
        done += n;
    }
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1); // GL rows run bottom-up
    // The 4 asks for RGBA whatever the file holds, which is why the copy below counts four bytes a
    // pixel.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("Cannot load image " + path + ": " +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown error"));
        return nullptr;
    }
    auto tex = std::make_shared<Texture2D>(w, h);
    std::copy(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, tex->pixels.begin());
    stbi_image_free(data);
    tex->name = path;
    return tex;
}

} // namespace eng
