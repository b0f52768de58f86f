#include "services/Feature_AD_STATUS.h"

namespace Analytics {

namespace {

using R = Feature_AD_STATUS;
const R& Of(const void* p) { return *static_cast<const R*>(p); }

constexpr std::array<std::string_view, 1> kEventNames{"ad_status"};
constexpr std::array<std::string_view, 4> kActionNames{"NONE", "_ads_reward", "_force_ads", "_"};
constexpr std::array<std::string_view, 3> kResultNames{"NONE", "_fail", "_succeed"};
constexpr std::array<std::string_view, 3> kInternetNames{"NONE", "_yes", "_no"};

const std::array<RecordProperty, 5> kProperties{{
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
    {"status_Ad_position",
     [](const void* p, std::string& t) {
         if (!Of(p).status_Ad_position) return false;
         t = *Of(p).status_Ad_position;
         return true;
     }},
    {"status_result",
     [](const void* p, std::string& t) {
         MemberText(Of(p).status_result, kResultNames, t);
         return true;
     }},
    {"status_internet",
     [](const void* p, std::string& t) {
         MemberText(Of(p).status_internet, kInternetNames, t);
         return true;
     }},
}};

} // namespace

std::span<const RecordProperty> Feature_AD_STATUS::Properties() { return kProperties; }

} // namespace Analytics
