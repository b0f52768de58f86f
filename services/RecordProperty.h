#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace Analytics {

// One property of an event record, in the record's declaration order: its name
// and how to read its value as text. read returns false when the value is absent.
struct RecordProperty {
    std::string_view name;
    bool (*read)(const void* record, std::string& text);
};

// A record seen through its property list, whatever its type.
struct RecordView {
    const void* record = nullptr;
    std::span<const RecordProperty> properties;

    template <class R>
    static RecordView Of(const R& r) {
        return {&r, R::Properties()};
    }
};

// An enumeration value's member name from a table indexed by value; a value
// outside the table reads as its number.
template <class E, size_t N>
void MemberText(E value, const std::array<std::string_view, N>& names, std::string& out) {
    const auto i = static_cast<long long>(value);
    if (i >= 0 && static_cast<size_t>(i) < N) out.assign(names[static_cast<size_t>(i)]);
    else out = std::to_string(i);
}

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Record = C;
};

// A property that reads an enumeration member as its name in `Names` (see MemberText).
template <auto Member, const auto& Names>
constexpr RecordProperty EnumProperty(std::string_view name) {
    using R = typename MemberOf<decltype(Member)>::Record;
    return {name, [](const void* p, std::string& t) {
                MemberText(static_cast<const R*>(p)->*Member, Names, t);
                return true;
            }};
}

// A property that reads an optional text member; absent while it is empty.
template <auto Member>
constexpr RecordProperty OptionalTextProperty(std::string_view name) {
    using R = typename MemberOf<decltype(Member)>::Record;
    return {name, [](const void* p, std::string& t) {
                const auto& value = static_cast<const R*>(p)->*Member;
                if (!value) return false;
                t = *value;
                return true;
            }};
}

} // namespace Analytics
