#include "engine/render/Texture.h"

namespace eng {

namespace {
uint64_t nextTextureUid = 1;
}

void (*Texture::destroyHook)(const Texture*) = nullptr;

Texture::Texture() : uid(nextTextureUid++) {}

Texture::~Texture() {
    if (destroyHook) destroyHook(this);
}

} // namespace eng
