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

} // namespace Analytics
