#include "services/Feature_LEVEL_STATUS.h"

namespace Analytics {

namespace {

using R = Feature_LEVEL_STATUS;
const R& Of(const void* p) { return *static_cast<const R*>(p); }

constexpr std::array<std::string_view, 1> kEventNames{"level_status"};
constexpr std::array<std::string_view, 3> kActionNames{"NONE", "_start", "_finish"};

bool ReadOptional(const std::optional<std::string>& v, std::string& t) {
    if (!v) return false;
    t = *v;
    return true;
}

const std::array<RecordProperty, 4> kProperties{{
    {"eventName",
     [](const void* p, std::string& t) {
         MemberText(Of(p).eventName, kEventNames, t);
         return true;
     }},
    {"action_name",
     [](const void* p, std::string& t) {
         MemberText(Of(p).action_name, kActionNames, t);
         return true;
     }},
    {"level", [](const void* p, std::string& t) { return ReadOptional(Of(p).level, t); }},
    {"duration", [](const void* p, std::string& t) { return ReadOptional(Of(p).duration, t); }},
}};

} // namespace

std::span<const RecordProperty> Feature_LEVEL_STATUS::Properties() { return kProperties; }

} // namespace Analytics
