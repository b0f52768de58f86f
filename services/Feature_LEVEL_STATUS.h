/*
 * Plain data for one level event. The enumerator values index the name tables beside Properties(),
 * so both must change together; an empty optional is left out when logged.
 */
#pragma once
#include "services/RecordProperty.h"
#include <optional>
#include <span>
#include <string>

namespace Analytics {

// A level start or finish ("level_status").
struct Feature_LEVEL_STATUS {
    enum class EVENT_NAME { level_status = 0 };
    enum class ACTION_NAME { NONE = 0, _start = 1, _finish = 2 };

    EVENT_NAME eventName = EVENT_NAME::level_status;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    std::optional<std::string> level;
    std::optional<std::string> duration;

    static std::span<const RecordProperty> Properties();
};

} // namespace Analytics
