/*
 * Numbers every material from one counter, so a copy shares the shader but has its own uid.
 */
#include "engine/render/Material.h"

namespace eng {

namespace {
uint64_t nextMaterialUid = 1;
}

Material::Material(std::shared_ptr<Shader> s, std::string n)
    : name(std::move(n)), shader(std::move(s)), uid(nextMaterialUid++) {}

Material::Material(std::string_view shaderName, std::string n) : Material(Shader::Find(shaderName), std::move(n)) {}

// Copying "A" gives "A (Instance)"; copying that one adds the suffix again.
Material::Material(const Material& other)
    : name(other.name + " (Instance)"), blend(other.blend), stencil(other.stencil), renderQueue(other.renderQueue),
      shader(other.shader), values(other.values), uid(nextMaterialUid++) {}

} // namespace eng
