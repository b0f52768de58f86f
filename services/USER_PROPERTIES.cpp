/*
 * Lists a user property's name first and its value second, the positions SetUserProperties reads
 * by index. kTypeNames is indexed by the enumeration's values, so its order must match theirs.
 */
#include "services/USER_PROPERTIES.h"

namespace Analytics {

namespace {

using R = USER_PROPERTIES;

constexpr std::array<std::string_view, 4> kTypeNames{"unlock_level", "time_play", "status_remove_ads",
                                                     "last_force_ads"};

constexpr std::array<RecordProperty, 2> kProperties{{
    EnumProperty<&R::user_properties, kTypeNames>("user_properties"),
    OptionalTextProperty<&R::value>("value"),
}};

} // namespace

std::span<const RecordProperty> USER_PROPERTIES::Properties() { return kProperties; }

} // namespace Analytics
