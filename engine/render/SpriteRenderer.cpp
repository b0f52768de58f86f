/*
 * Turns a sprite into a four-vertex quad and keeps it until the sprite or colour changes; DrawMesh
 * rebuilds it while the dirty flag is set and otherwise returns the stored mesh.
 */
#include "engine/render/SpriteRenderer.h"

namespace eng {

SpriteRenderer::SpriteRenderer() { SetSharedMaterial(DefaultMaterial()); }

std::shared_ptr<Material> SpriteRenderer::DefaultMaterial() {
    static std::shared_ptr<Material> m = std::make_shared<Material>("Sprite", "Sprite Default");
    return m;
}

const Mesh* SpriteRenderer::DrawMesh() {
    if (!sprite) return nullptr;
    if (dirty) {
        Vec2 size = sprite->Size();
        // The pivot is a fraction of the size: a 2 x 4 sprite with pivot (0.5, 0) spans x from -1
        // to 1 and y from 0 to 4.
        Vec2 lo{-sprite->pivot.x * size.x, -sprite->pivot.y * size.y};
        Vec2 hi = lo + size;
        Vec2 uv0 = sprite->UVMin(), uv1 = sprite->UVMax();
        const Vec3 v[4] = {{lo.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}, {hi.x, lo.y, 0}};
        const Vec2 uv[4] = {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}};
        const Color c[4] = {color, color, color, color};
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        quad.SetVertices(v);
        quad.SetUVs(uv);
        quad.SetColors(c);
        quad.SetTriangles(idx);
        dirty = false;
    }
    return &quad;
}

} // namespace eng
