/*
 * Turns type information into a bare class name: Clean demangles it and StripScopes cuts the
 * scopes off. When demangling fails, the raw name goes through the same cut.
 */
#include "services/TypeNameUtility.h"
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string TypeNameUtility::Clean(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return StripScopes(status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name()));
}

std::string TypeNameUtility::StripScopes(const std::string& demangled) {
    // The last "::" outside template arguments and parentheses ends the scopes.
    size_t start = 0;
    int depth = 0;
    // "ns::Box<a::B>" gives "Box<a::B>": the inner "::" is met at depth 1 and ignored.
    for (size_t i = 0; i < demangled.size(); ++i) {
        const char c = demangled[i];
        if (c == '<' || c == '(') ++depth;
        else if ((c == '>' || c == ')') && depth > 0) --depth;
        else if (depth == 0 && c == ':' && i + 1 < demangled.size() && demangled[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return demangled.substr(start);
}
