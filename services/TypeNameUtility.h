#pragma once
#include <string>
#include <typeinfo>

// Plain class names from type information, for naming scene objects.
class TypeNameUtility {
public:
    // "AdManager" for ::AdManager, ns::AdManager or (anonymous namespace)::AdManager;
    // template arguments are kept ("Box<int>").
    static std::string Clean(const std::type_info& type);
    // The same rule on a demangled name.
    static std::string StripScopes(const std::string& demangled);
};
