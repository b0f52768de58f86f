/*
 * Gives each texture a uid from a rising counter that starts at 1, and counts the textures alive.
 */
#include "engine/render/Texture.h"

namespace eng {

namespace {
uint64_t nextTextureUid = 1;
size_t liveTextures = 0;
} // namespace

void (*Texture::destroyHook)(const Texture*) = nullptr;

Texture::Texture() : uid(nextTextureUid++) { ++liveTextures; }

Texture::~Texture() {
    // The derived part is already gone here, so the hook can use base members such as the uid.
    if (destroyHook) destroyHook(this);
    --liveTextures;
}

size_t Texture::LiveCount() { return liveTextures; }

} // namespace eng
