/*
 * Keeps process-wide tables from property names to integer ids and from shader names to shared
 * shaders. Both fill on first request and drop nothing, so a name keeps its id or shader.
 */
#include "engine/render/Shader.h"
#include <unordered_map>
#include <vector>

namespace eng {

namespace {
struct PropertyRegistry {
    std::unordered_map<std::string, int> ids;
    // Slot 0 holds the name returned for unknown ids, so real ids start at 1.
    std::vector<std::string> names{""};
};
PropertyRegistry& Props() {
    static PropertyRegistry r;
    return r;
}
std::unordered_map<std::string, std::shared_ptr<Shader>>& Shaders() {
    static std::unordered_map<std::string, std::shared_ptr<Shader>> s;
    return s;
}
} // namespace

int Shader::PropertyToID(std::string_view propertyName) {
    PropertyRegistry& r = Props();
    auto it = r.ids.find(std::string(propertyName));
    if (it != r.ids.end()) return it->second;
    // The id is the index the name is about to take, so the size is read before appending: the
    // first name gets 1, the second 2.
    int id = static_cast<int>(r.names.size());
    r.names.emplace_back(propertyName);
    r.ids.emplace(std::string(propertyName), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    PropertyRegistry& r = Props();
    return id > 0 && id < static_cast<int>(r.names.size()) ? r.names[static_cast<size_t>(id)] : r.names[0];
}

std::shared_ptr<Shader> Shader::Find(std::string_view shaderName) {
    auto& all = Shaders();
    std::string key(shaderName);
    auto it = all.find(key);
    if (it != all.end()) return it->second;
    auto s = std::make_shared<Shader>(key);
    all.emplace(key, s);
    return s;
}

} // namespace eng
