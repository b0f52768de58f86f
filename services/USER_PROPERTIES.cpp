#include "services/USER_PROPERTIES.h"

namespace Analytics {

namespace {

using R = USER_PROPERTIES;
const R& Of(const void* p) { return *static_cast<const R*>(p); }

constexpr std::array<std::string_view, 4> kTypeNames{"unlock_level", "time_play", "status_remove_ads",
                                                     "last_force_ads"};

const std::array<RecordProperty, 2> kProperties{{
    {"user_properties",
     [](const void* p, std::string& t) {
         MemberText(Of(p).user_properties, kTypeNames, t);
         return true;
     }},
    {"value",
     [](const void* p, std::string& t) {
         if (!Of(p).value) return false;
         t = *Of(p).value;
         return true;
     }},
}};

} // namespace

std::span<const RecordProperty> USER_PROPERTIES::Properties() { return kProperties; }

} // namespace Analytics
