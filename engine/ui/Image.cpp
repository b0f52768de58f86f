/*
 * Turns a sprite and its display options into quads for the Graphic rebuild. The setters ignore
 * equal values and otherwise mark the vertices dirty; OnPopulateMesh later emits one quad, or up
 * to nine for a sliced sprite. Preserving the aspect takes precedence over slicing, and a sprite
 * without a usable texture gives one quad with UVs from 0 to 1.
 */
#include "engine/ui/Image.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/RectTransform.h"
#include <algorithm>

namespace eng {

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    // Compares pointers, not contents: after editing the rect or border of the sprite already set,
    // call SetVerticesDirty.
    if (s == sprite) return;
    sprite = std::move(s);
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool value) {
    if (value == preserveAspect) return;
    preserveAspect = value;
    SetVerticesDirty();
}

void Image::SetSliced(bool value) {
    if (value == sliced) return;
    sliced = value;
    SetVerticesDirty();
}

Vec2 Image::NaturalSize() const {
    if (!sprite || sprite->pixelsPerUnit <= 0.0f) return {};
    const Canvas* canvas = GetCanvas();
    const float reference = canvas ? canvas->referencePixelsPerUnit : 100.0f;
    // With a reference of 100, a 64x32 pixel sprite at 50 pixels per unit measures 128x64 canvas
    // units.
    return sprite->rect.Size() * (reference / sprite->pixelsPerUnit);
}

void Image::SetNativeSize() {
    RectTransform* rt = GetRectTransform();
    if (!sprite || !rt) return;
    // With the anchors together their span is zero, so sizeDelta alone is the rectangle's size.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = NaturalSize();
    SetVerticesDirty();
}

const Texture* Image::MainTexture(CanvasSystem& system) const {
    return sprite && sprite->texture ? sprite->texture.get() : system.WhiteTexture();
}

void Image::OnPopulateMesh(std::vector<UIVertex>& out, const Rect& rect, float, CanvasSystem&) {
    Vec2 min = rect.Min(), max = rect.Max();
    Vec2 uvMin{0.0f, 0.0f}, uvMax{1.0f, 1.0f};
    if (sprite && sprite->texture && sprite->texture->Width() > 0 && sprite->texture->Height() > 0) {
        uvMin = sprite->UVMin();
        uvMax = sprite->UVMax();
        const Vec2 s = sprite->rect.Size();
        if (preserveAspect && s.x > 0.0f && s.y > 0.0f && rect.width > 0.0f && rect.height > 0.0f) {
            const float spriteRatio = s.x / s.y, rectRatio = rect.width / rect.height;
            Vec2 size = rect.Size();
            // The side that would overflow is reduced: a 200x100 sprite (ratio 2) in a 100x100
            // rectangle (ratio 1) keeps the width of 100 and gets a height of 50.
            if (spriteRatio > rectRatio) size.y = rect.width / spriteRatio;
            else size.x = rect.height * spriteRatio;
            const Vec2 c = rect.Center();
            min = c - size * 0.5f;
            max = c + size * 0.5f;
        }
        const Vec4 b = sprite->border;
        if (sliced && !preserveAspect && b != Vec4{} && sprite->pixelsPerUnit > 0.0f) {
            const Canvas* canvas = GetCanvas();
            const float units = (canvas ? canvas->referencePixelsPerUnit : 100.0f) / sprite->pixelsPerUnit;
            Vec4 edge = b * units;
            // One factor shrinks all four edges, so corners keep their proportions. Left and right
            // edges of 20 units in a width of 30 give 30 / 40 = 0.75, so each becomes 15 and the
            // middle column vanishes. The border vector holds left, bottom, right, top.
            const float fit = std::min({1.0f, edge.x + edge.z > 0.0f ? rect.width / (edge.x + edge.z) : 1.0f,
                                        edge.y + edge.w > 0.0f ? rect.height / (edge.y + edge.w) : 1.0f});
            edge = edge * std::max(fit, 0.0f);
            const Vec2 texel{1.0f / static_cast<float>(sprite->texture->Width()),
                             1.0f / static_cast<float>(sprite->texture->Height())};
            const float xs[4] = {min.x, min.x + edge.x, max.x - edge.z, max.x};
            const float ys[4] = {min.y, min.y + edge.y, max.y - edge.w, max.y};
            // The UV cuts use the unshrunk border in texels, so a shrunk edge still shows its
            // whole part of the sprite.
            const float us[4] = {uvMin.x, uvMin.x + b.x * texel.x, uvMax.x - b.z * texel.x, uvMax.x};
            const float vs[4] = {uvMin.y, uvMin.y + b.y * texel.y, uvMax.y - b.w * texel.y, uvMax.y};
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue; // an edge of no width
                    AddQuad(out, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], vs[row]},
                            {us[col + 1], vs[row + 1]}, VertexColor());
                }
            return;
        }
    }
    AddQuad(out, min, max, uvMin, uvMax, VertexColor());
}

} // namespace eng
