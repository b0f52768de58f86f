#include "engine/render/PngCodec.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace eng {

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kEnd[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Whether every chunk lies within the file (stb sets aside a chunk's declared
// length before it reads it: a few bytes could ask for gigabytes). mended
// gets the file without its empty IDAT chunks, which PNG allows but stb
// mishandles (it copies the first into a buffer it has not made); it stays
// empty when there are none.
bool ChunksFit(std::span<const uint8_t> file, std::vector<uint8_t>& mended) {
    mended.clear();
    size_t at = sizeof kSignature;
    bool any = false;
    while (at < file.size()) {
        if (file.size() - at < 12) return false;
        const uint32_t length = BigEndian32(file.data() + at);
        if (length > file.size() - at - 12) return false;
        const auto chunk = file.begin() + static_cast<std::ptrdiff_t>(at);
        const bool emptyData = length == 0 && std::equal(chunk + 4, chunk + 8, "IDAT");
        if (emptyData && !any) {
            any = true;
            mended.assign(file.begin(), chunk);
        } else if (any && !emptyData) {
            mended.insert(mended.end(), chunk, chunk + static_cast<std::ptrdiff_t>(12 + length));
        }
        at += 12 + length;
    }
    return true;
}

} // namespace

std::vector<uint8_t> PngCodec::Encode(std::span<const uint8_t> rgba, int width, int height, bool keepAlpha) {
    std::vector<uint8_t> file;
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4u)
        return file;
    const int channels = keepAlpha ? 4 : 3;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<uint8_t> packed(row * static_cast<size_t>(height));
    // Flipped here rather than through stb's global flag, which other threads may be using.
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4u;
        uint8_t* dst = packed.data() + static_cast<size_t>(y) * row;
        if (keepAlpha) {
            std::memcpy(dst, src, row);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    file.reserve(row * static_cast<size_t>(height) / 4u);
    if (!stbi_write_png_to_func(&Append, &file, width, height, channels, packed.data(), static_cast<int>(row)))
        file.clear();
    return file;
}

bool PngCodec::LooksLikePng(std::span<const uint8_t> file) {
    return file.size() >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, file.begin());
}

bool PngCodec::ReadSize(std::span<const uint8_t> file, int& width, int& height) {
    if (!LooksLikePng(file) || file.size() > static_cast<size_t>(INT32_MAX)) return false;
    int channels = 0;
    return stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels) != 0;
}

bool PngCodec::Decode(std::span<const uint8_t> file, std::vector<uint8_t>& rgba, int& width, int& height, int maxSide) {
    // stb reads a file cut after its image data without complaint: a whole file ends with IEND.
    if (!LooksLikePng(file) || file.size() < 8 + sizeof kEnd ||
        !std::equal(kEnd, kEnd + sizeof kEnd, file.end() - static_cast<std::ptrdiff_t>(sizeof kEnd)))
        return false;
    // stb sets aside the whole declared image before it reads a pixel.
    int declaredWidth = 0, declaredHeight = 0;
    if (!ReadSize(file, declaredWidth, declaredHeight) || declaredWidth > maxSide || declaredHeight > maxSide)
        return false;
    std::vector<uint8_t> mended;
    if (!ChunksFit(file, mended)) return false;
    if (!mended.empty()) file = mended;
    // This thread's own setting: the global one belongs to whoever set it last.
    stbi_set_flip_vertically_on_load_thread(1);
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
    if (!data) return false;
    rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    stbi_image_free(data);
    width = w;
    height = h;
    return true;
}

} // namespace eng
