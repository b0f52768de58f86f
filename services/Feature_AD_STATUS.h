/*
 * Defines the record that carries one advertisement outcome, with its choices as enums and a
 * property list for reading it generically.
 */
#pragma once
#include "services/RecordProperty.h"
#include <optional>
#include <span>
#include <string>

namespace Analytics {

// The outcome of one advertisement request ("ad_status").
struct Feature_AD_STATUS {
    enum class EVENT_NAME { ad_status = 0 };
    // The numbers match positions in the name tables of the .cpp file, so renumber both together.
    enum class ACTION_NAME { NONE = 0, _ads_reward = 1, _force_ads = 2, _ = 3 };
    enum class RESULT { NONE = 0, _fail = 1, _succeed = 2 };
    enum class INTERNET { NONE = 0, _yes = 1, _no = 2 };

    EVENT_NAME eventName = EVENT_NAME::ad_status;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    // Empty optional means no position was set, which differs from an empty text.
    std::optional<std::string> status_Ad_position;
    RESULT status_result = RESULT::NONE;
    INTERNET status_internet = INTERNET::NONE;

    static std::span<const RecordProperty> Properties();
};

} // namespace Analytics
