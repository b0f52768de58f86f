#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace sdk {

// UTC wall-clock time as the outside services see it (fetch times, throttle
// ends, record stamps). Tests replace the source to get fixed times.
class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Source = std::function<TimePoint()>;

    static TimePoint Now();
    // Returns the previous source; an empty one restores the system clock.
    static Source SetSource(Source source);

    // "2024-05-01 13:45:07" (UTC).
    static std::string DateTimeText(TimePoint t);
    // "2024-05-01T13:45:07.250Z".
    static std::string IsoText(TimePoint t);
};

} // namespace sdk
