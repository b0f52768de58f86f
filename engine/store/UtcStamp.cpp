/*
 * Formats the system clock's current second as UTC text, using the reentrant gmtime_r call.
 */
#include "engine/store/UtcStamp.h"
#include <ctime>

namespace eng {

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

} // namespace eng
