/*
 * Gives level_status records their property list, through which TrackerController reads them
 * without knowing their type. The order matters: the first value read becomes the event name, the
 * later ones its parameters.
 */
#include "services/Feature_LEVEL_STATUS.h"

namespace Analytics {

namespace {

using R = Feature_LEVEL_STATUS;

constexpr std::array<std::string_view, 1> kEventNames{"level_status"};
constexpr std::array<std::string_view, 3> kActionNames{"NONE", "_start", "_finish"};

constexpr std::array<RecordProperty, 4> kProperties{{
    EnumProperty<&R::eventName, kEventNames>("eventName"),
    EnumProperty<&R::action_name, kActionNames>("action_name"),
    OptionalTextProperty<&R::level>("level"),
    OptionalTextProperty<&R::duration>("duration"),
}};

} // namespace

std::span<const RecordProperty> Feature_LEVEL_STATUS::Properties() { return kProperties; }

} // namespace Analytics
