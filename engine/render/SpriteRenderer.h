#pragma once
#include "engine/core/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include <memory>

namespace eng {

// Draws a sprite as a quad at its natural size (times the object's scale),
// tinted by `color`. Uses a shared default sprite material unless given one.
class SpriteRenderer : public Renderer {
public:
    SpriteRenderer();

    // The quad is built here, so a renderer first shown mid-play allocates nothing.
    void SetSprite(std::shared_ptr<Sprite> s) {
        sprite = std::move(s);
        dirty = true;
        DrawMesh();
    }
    const std::shared_ptr<Sprite>& GetSprite() const { return sprite; }
    void SetColor(Color c) {
        if (!(c == color)) dirty = true;
        color = c;
    }
    Color GetColor() const { return color; }

    const Mesh* DrawMesh() override;
    const Texture* MainTexture() const override { return sprite ? sprite->texture.get() : nullptr; }

    static std::shared_ptr<Material> DefaultMaterial();

private:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    Mesh quad;
    bool dirty = true;
};

} // namespace eng
