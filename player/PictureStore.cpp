/*
 * Holds the process-wide store and the parts that do not depend on where pictures are kept: the
 * sorted entry list with its version, and the box filter that makes smaller pictures.
 */
#include "player/PictureStore.h"
#include <algorithm>

namespace {

std::unique_ptr<PictureStore>& Slot() {
    static std::unique_ptr<PictureStore> store;
    return store;
}

} // namespace

PictureStore* PictureStore::Current() { return Slot().get(); }

// Destroys the store used before, so a pointer taken from Current earlier must not be kept across
// this call.
void PictureStore::Use(std::unique_ptr<PictureStore> store) { Slot() = std::move(store); }

void PictureStore::SetEntries(std::vector<PictureName> list) {
    std::sort(list.begin(), list.end(), [](const PictureName& a, const PictureName& b) { return a > b; });
    entries = std::move(list);
    ++version;
}

PictureStore::Pixels PictureStore::Shrink(const Pixels& picture, int factor) {
    Pixels out;
    // Too small a picture or a factor below 1 gives an empty result, with width and height 0.
    if (factor < 1 || picture.width < factor || picture.height < factor) return out;
    // Rounds down: 5 x 4 by factor 2 becomes 2 x 2, and the fifth column is not read.
    out.width = picture.width / factor;
    out.height = picture.height / factor;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4u);
    const unsigned count = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const uint8_t* p =
                    picture.rgba.data() + (static_cast<size_t>(y * factor + dy) * static_cast<size_t>(picture.width) +
                                           static_cast<size_t>(x * factor)) *
                                              4u;
                for (int dx = 0; dx < factor; ++dx, p += 4)
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
            uint8_t* q = out.rgba.data() +
                         (static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4u;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
            // where plain division gives 2.
            for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    return out;
}
