#include "engine/ui/Image.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    if (s == sprite) return;
    sprite = std::move(s);
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool value) {
    if (value == preserveAspect) return;
    preserveAspect = value;
    SetVerticesDirty();
}

Vec2 Image::NaturalSize() const {
    if (!sprite || sprite->pixelsPerUnit <= 0.0f) return {};
    const Canvas* canvas = GetCanvas();
    const float reference = canvas ? canvas->referencePixelsPerUnit : 100.0f;
    return sprite->rect.Size() * (reference / sprite->pixelsPerUnit);
}

void Image::SetNativeSize() {
    RectTransform* rt = GetRectTransform();
    if (!sprite || !rt) return;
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
            if (spriteRatio > rectRatio) size.y = rect.width / spriteRatio;
            else size.x = rect.height * spriteRatio;
            const Vec2 c = rect.Center();
            min = c - size * 0.5f;
            max = c + size * 0.5f;
        }
    }
    AddQuad(out, min, max, uvMin, uvMax, VertexColor());
}

} // namespace eng
