/*
 * Builds each shape as a sprite over a texture whose painting is put off, and keeps the sprite for
 * the life of the process. A shape function hands Cached a key, a size and a lambda that holds its
 * own copies of the parameters, because it may run long after the call has returned. Cached also
 * queues the texture, and PaintSome works that queue down from the front. The maps and the queue
 * are shared statics without a lock, so the calls must not overlap between threads.
 */
#include "game/UiArt.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "presentation/ProceduralArt.h"
#include <cmath>
#include <deque>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

using eng::Color;
using eng::Vec2;

namespace {

using Key = std::tuple<int, int, int, float>;

// Holds weak references, so the queue by itself keeps no texture alive; PaintSome drops entries
// whose texture is gone.
std::deque<std::weak_ptr<eng::Texture2D>>& Waiting() {
    static std::deque<std::weak_ptr<eng::Texture2D>> waiting;
    return waiting;
}

template <class Paint>
std::shared_ptr<eng::Sprite> Cached(Key key, int w, int h, Paint paint) {
    // Each lambda has a type of its own, so each shape function instantiates this template
    // separately and gets its own map.
    static std::map<Key, std::shared_ptr<eng::Sprite>> cache;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto texture = eng::Texture2D::PaintedLater(w, h, [paint](eng::Texture2D& t) {
        // The shape functions paint only the pixels they cover, so the rest must be cleared first.
        t.Fill(Color::Clear());
        paint(t);
    });
    Waiting().push_back(texture);
    auto sprite = eng::Sprite::FromTexture(texture, 1.0f);
    cache.emplace(key, sprite);
    return sprite;
}

} // namespace

std::shared_ptr<eng::Sprite> UiArt::Disc(int size) {
    return Cached({0, size, size, 0.0f}, size, size, [size](eng::Texture2D& t) {
        const float r = static_cast<float>(size) * 0.5f;
        // The half pixel taken off keeps the edge inside the texture: size 64 gives centre 32 and
        // radius 31.5.
        ProceduralArt::FillCircle(t, {r, r}, r - 0.5f, Color::White());
    });
}

std::shared_ptr<eng::Sprite> UiArt::Ring(int size, float thickness) {
    return Cached({1, size, size, thickness}, size, size, [size, thickness](eng::Texture2D& t) {
        const float r = static_cast<float>(size) * 0.5f;
        ProceduralArt::FillCircle(t, {r, r}, r - 0.5f, Color::White());
        // Punch the middle out by painting it clear over the disc.
        const float inner = r - 0.5f - thickness;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Measured from the pixel's centre. Size 64 and thickness 4 give an inner radius
                // of 27.5: below 27 the pixel is cleared, from 27 to 28 alpha climbs from 0 to 1,
                // and beyond that the disc stays.
                const float d = Vec2::Distance({x + 0.5f, y + 0.5f}, {r, r});
                if (d < inner - 0.5f) t.SetPixel(x, y, Color::Clear());
                else if (d < inner + 0.5f) t.SetPixel(x, y, Color::White().WithAlpha(d - (inner - 0.5f)));
            }
    });
}

std::shared_ptr<eng::Sprite> UiArt::RoundedRect(int width, int height, float radius) {
    return Cached({2, width, height, radius}, width, height, [width, height, radius](eng::Texture2D& t) {
        std::vector<Vec2> outline;
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        // The order follows the angle below, one quarter turn per corner, so the arcs join into
        // one outline and the gaps between them become the straight sides.
        const Vec2 centres[4] = {
            {w - radius, h - radius}, {radius, h - radius}, {radius, radius}, {w - radius, radius}};
        constexpr int kSteps = 12;
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s <= kSteps; ++s) {
                // Corner 1 at step 6 gives 1.5 quarter turns, or 135 degrees.
                const float a =
                    (static_cast<float>(c) + static_cast<float>(s) / kSteps) * std::numbers::pi_v<float> * 0.5f;
                outline.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * radius);
            }
        ProceduralArt::FillPolygon(t, outline, Color::White());
    });
}

std::shared_ptr<eng::Sprite> UiArt::Star(int size) {
    return Cached({3, size, size, 0.0f}, size, size, [size](eng::Texture2D& t) {
        const float r = static_cast<float>(size) * 0.5f;
        std::vector<Vec2> points;
        for (int i = 0; i < 10; ++i) {
            const float a = std::numbers::pi_v<float> * (0.5f + static_cast<float>(i) * 0.2f);
            const float radius = (i % 2 == 0 ? r - 1.0f : r * 0.45f);
            // Points lie 36 degrees apart from straight up, outer and inner in turn. The centre
            // sits below the middle because a star reaches further up than down: at size 100 it is
            // at 45.5, the tip at 94.5 and the lower points near 5.9.
            points.push_back(Vec2{r, r * 0.91f} + Vec2{std::cos(a), std::sin(a)} * radius);
        }
        ProceduralArt::FillPolygon(t, points, Color::White());
    });
}

std::shared_ptr<eng::Sprite> UiArt::DoneBadge(int size, Color disc) {
    const float key = disc.r * 1000.0f + disc.g * 100.0f + disc.b * 10.0f;
    return Cached({4, size, size, key}, size, size, [size, disc](eng::Texture2D& t) {
        const float s = static_cast<float>(size), r = s * 0.5f;
        ProceduralArt::FillCircle(t, {r, r}, r - 0.5f, disc);
        const std::vector<Vec2> check = {{0.26f * s, 0.52f * s}, {0.34f * s, 0.6f * s},  {0.44f * s, 0.5f * s},
                                         {0.68f * s, 0.74f * s}, {0.76f * s, 0.66f * s}, {0.44f * s, 0.34f * s}};
        ProceduralArt::FillPolygon(t, check, Color::White());
    });
}

size_t UiArt::PaintSome(int pixelBudget) {
    auto& waiting = Waiting();
    long done = 0;
    // The budget is tested before a texture is painted, so the last one may overshoot: 5000 pixels
    // with 64 by 64 textures paints two, 8192 pixels. Entries that are gone or already painted
    // cost nothing.
    while (!waiting.empty() && done < pixelBudget) {
        const std::shared_ptr<eng::Texture2D> texture = waiting.front().lock();
        waiting.pop_front();
        if (!texture || !texture->PaintPending()) continue;
        texture->Paint();
        done += static_cast<long>(texture->Width()) * texture->Height();
    }
    // Those drawn at first sight meanwhile are not waiting.
    std::erase_if(waiting, [](const std::weak_ptr<eng::Texture2D>& w) {
        const std::shared_ptr<eng::Texture2D> t = w.lock();
        return !t || !t->PaintPending();
    });
    return waiting.size();
}
