/*
 * Supplies the UTC time and its two text forms, with one process-wide replaceable source behind
 * Now. Both formatters split the time point through UtcParts, so they agree on the second.
 */
#include "sdk/WallClock.h"
#include <cstdio>
#include <ctime>

namespace sdk {

namespace {

// The local static is built at first use, so other files' static initialisers may call Now as
// well.
WallClock::Source& CurrentSource() {
    static WallClock::Source source;
    return source;
}

std::tm UtcParts(WallClock::TimePoint t, int& millis) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    long long secs = ms / 1000;
    long long rest = ms % 1000;
    // Division truncates toward zero, so times before 1970 need a borrow: -250 ms gives secs 0 and
    // rest -250, corrected to secs -1 and rest 750.
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    millis = static_cast<int>(rest);
    const std::time_t tt = static_cast<std::time_t>(secs);
    std::tm parts{};
    gmtime_r(&tt, &parts);
    return parts;
}

} // namespace

WallClock::TimePoint WallClock::Now() {
    const Source& source = CurrentSource();
    return source ? source() : std::chrono::system_clock::now();
}

// Handing back the old source lets a test restore it afterwards.
WallClock::Source WallClock::SetSource(Source source) {
    Source previous = std::move(CurrentSource());
    CurrentSource() = std::move(source);
    return previous;
}

std::string WallClock::DateTimeText(TimePoint t) {
    int millis = 0;
    const std::tm p = UtcParts(t, millis);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday,
                  p.tm_hour, p.tm_min, p.tm_sec);
    return buf;
}

std::string WallClock::IsoText(TimePoint t) {
    int millis = 0;
    const std::tm p = UtcParts(t, millis);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday,
                  p.tm_hour, p.tm_min, p.tm_sec, millis);
    return buf;
}

} // namespace sdk
