#pragma once
#include <cstddef>
#include <cstdint>

namespace eng {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// Base of GPU textures. The backend keeps its own object per texture, found
// by uid; `version` tells it when pixels changed.
class Texture {
public:
    Texture();
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    uint64_t Uid() const { return uid; }
    uint64_t Version() const { return version; }

    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    // Textures alive now (2D and render textures), for leak checks.
    static size_t LiveCount();

    // Set by a backend so it can free its objects when a texture goes away.
    static void (*destroyHook)(const Texture*);

protected:
    int width = 0;
    int height = 0;
    uint64_t version = 1;

private:
    uint64_t uid;
};

} // namespace eng
