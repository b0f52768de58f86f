#pragma once
#include "engine/core/Color.h"
#include <memory>

namespace eng {
class Sprite;
}

// White shapes for the play screen, tinted by the images that show them. Made
// once per process and shared; their pixels per unit is 1, so an image's
// natural size is the texture's size in canvas units. Their pixels are drawn
// when first shown (most belong to panels not open at start), or a few a frame
// by PaintSome.
class UiArt {
public:
    UiArt() = delete;

    static std::shared_ptr<eng::Sprite> Disc(int size);
    static std::shared_ptr<eng::Sprite> Ring(int size, float thickness);
    static std::shared_ptr<eng::Sprite> RoundedRect(int width, int height, float radius);
    static std::shared_ptr<eng::Sprite> Star(int size);
    // A disc of the given colour with a white check mark.
    static std::shared_ptr<eng::Sprite> DoneBadge(int size, eng::Color disc);

    // Draws the pixels of shapes not yet drawn, oldest first, until about
    // `pixelBudget` pixels are done; how many shapes are still waiting.
    static size_t PaintSome(int pixelBudget);
};
