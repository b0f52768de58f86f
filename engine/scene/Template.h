#pragma once
#include <functional>
#include <string>

namespace eng {

class GameObject;

// Builds a fresh object tree each time it is instantiated, with every field set
// before any component's Awake runs (as a stored template would).
class Template {
public:
    Template() = default;
    Template(std::string name, std::function<void(GameObject&)> build)
        : name(std::move(name)), build(std::move(build)) {}

    std::string name;
    std::function<void(GameObject&)> build;

    GameObject* Instantiate(GameObject* parent = nullptr) const;
    explicit operator bool() const { return static_cast<bool>(build); }
};

} // namespace eng
