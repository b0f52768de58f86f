/*
 * Describes the fields of the ad status record as a constant table of named properties, so generic
 * code can read a record without knowing its type.
 */
#include "services/Feature_AD_STATUS.h"

namespace Analytics {

namespace {

using R = Feature_AD_STATUS;

// In these tables the position is the enum's number: _fail is 1, so its text is at index 1. A new
// enumerator needs its text at the matching place.
constexpr std::array<std::string_view, 1> kEventNames{"ad_status"};
constexpr std::array<std::string_view, 4> kActionNames{"NONE", "_ads_reward", "_force_ads", "_"};
constexpr std::array<std::string_view, 3> kResultNames{"NONE", "_fail", "_succeed"};
constexpr std::array<std::string_view, 3> kInternetNames{"NONE", "_yes", "_no"};

constexpr std::array<RecordProperty, 5> kProperties{{
    EnumProperty<&R::eventName, kEventNames>("eventName"),
    EnumProperty<&R::action_name, kActionNames>("action_name"),
    OptionalTextProperty<&R::status_Ad_position>("status_Ad_position"),
    EnumProperty<&R::status_result, kResultNames>("status_result"),
    EnumProperty<&R::status_internet, kInternetNames>("status_internet"),
}};

} // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const RecordProperty> Feature_AD_STATUS::Properties() { return kProperties; }

} // namespace Analytics
