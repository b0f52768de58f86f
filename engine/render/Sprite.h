#pragma once
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec4.h"
#include "engine/render/Texture.h"
#include <memory>
#include <string>

namespace eng {

// A rectangle of a texture with a pivot; its natural size in world units is
// the rectangle's pixel size divided by pixelsPerUnit.
class Sprite {
public:
    Sprite(std::shared_ptr<Texture> texture, Rect rectPixels, Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f)
        : texture(std::move(texture)), rect(rectPixels), pivot(pivot), pixelsPerUnit(pixelsPerUnit) {}

    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> tex, float pixelsPerUnit = 100.0f) {
        Rect r{0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())};
        return std::make_shared<Sprite>(std::move(tex), r, Vec2{0.5f, 0.5f}, pixelsPerUnit);
    }

    std::shared_ptr<Texture> texture;
    Rect rect;
    Vec2 pivot;
    float pixelsPerUnit;
    std::string name;
    // Left, bottom, right and top edges in pixels that keep their size when an
    // image draws the sprite sliced (rounded corners over any size).
    Vec4 border;

    Vec2 Size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    // Texture coordinates of the rectangle's corners.
    Vec2 UVMin() const {
        return {rect.x / static_cast<float>(texture->Width()), rect.y / static_cast<float>(texture->Height())};
    }
    Vec2 UVMax() const {
        return {(rect.x + rect.width) / static_cast<float>(texture->Width()),
                (rect.y + rect.height) / static_cast<float>(texture->Height())};
    }
};

} // namespace eng
