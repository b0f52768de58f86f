#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace eng {

// A named shader. The backend maps the name to its program; properties are
// addressed by integer ids looked up once by name.
class Shader {
public:
    explicit Shader(std::string name, int passCount = 1) : name(std::move(name)), passCount(passCount) {}

    const std::string& Name() const { return name; }
    int PassCount() const { return passCount; }

    // Same name, same id, for the life of the process.
    static int PropertyToID(std::string_view propertyName);
    static const std::string& PropertyName(int id);

    // Shared shader by name (created on first request).
    static std::shared_ptr<Shader> Find(std::string_view shaderName);

private:
    std::string name;
    int passCount;
};

} // namespace eng
