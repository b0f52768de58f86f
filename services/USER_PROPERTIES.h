#pragma once
#include "services/RecordProperty.h"
#include <optional>
#include <span>
#include <string>

namespace Analytics {

enum class USER_PROPERTIES_TYPE { unlock_level = 0, time_play = 1, status_remove_ads = 2, last_force_ads = 3 };

// One analytics user property: its name (first property) and value (second).
struct USER_PROPERTIES {
    USER_PROPERTIES_TYPE user_properties = USER_PROPERTIES_TYPE::unlock_level;
    std::optional<std::string> value;

    static std::span<const RecordProperty> Properties();
};

} // namespace Analytics
