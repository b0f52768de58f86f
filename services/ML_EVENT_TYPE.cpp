/*
 * Turns an event type into text by using its value as an index into kNames, so the table must
 * follow the enumeration's values; one outside 0..13 comes out as its number, 14 as "14".
 */
#include "services/ML_EVENT_TYPE.h"
#include "services/RecordProperty.h"

namespace Analytics {

namespace {

constexpr std::array<std::string_view, 14> kNames{
    "fs_total_session_1",    "fs_total_session_2",    "fs_total_session_4",     "fs_total_session_6",
    "fs_force_ad_success_5", "fs_force_ad_success_9", "fs_force_ad_success_12", "fs_level_win_5",
    "fs_level_win_10",       "fs_level_win_15",       "fs_level_win_20",        "session1_rewardads_2",
    "session1_rewardads_4",  "session1_rewardads_6",
};

} // namespace

std::string ML_EVENT_TYPE_Text(ML_EVENT_TYPE type) {
    std::string out;
    MemberText(type, kNames, out);
    return out;
}

} // namespace Analytics
