/*
 * Keeps one player record in memory and converts it to and from the JSON text in the preference
 * store. Load parses the text, repairs what it can, then counts the session and, if the UTC date
 * has changed, an active day. Save stamps lastActiveTime before writing, and the next Load
 * compares its own time with that stamp. The new counts live only in memory until Save runs. Time
 * comes from Now, which SetClock can redirect, and dates go through integer calendar arithmetic
 * that uses no locale or time zone.
 */
#include "player/UserData.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "player/RecordJson.h"
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

std::unique_ptr<UserData> UserData::current;
bool UserData::loaded = false;

namespace {

using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

// A local static is built on first use, so the hook works even if called during static
// initialisation. An empty function means the system clock.
UserData::Clock& ClockHook() {
    static UserData::Clock clock;
    return clock;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day comes last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the truncating division round
    // down for negative years: -1 gives -400 / 400 = -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March counts as month 0 and February as 11. The -3 wraps as unsigned, but the sum wraps back
    // to the right value. (153 * month + 2) / 5 is the number of days before the month: 0, 31, 61,
    // 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Shifts day 0 to 1970-01-01. That date has era 4 and doe 135080, and 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days so far, so that dividing by 365 gives the year of the era. The last
    // term keeps the era's final day, 146096, in year 399 rather than 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverse of the month formula above: day 306 gives 1532 / 153 = 10, which is January, and d =
    // 306 - 306 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the calendar year that the March-based count took them from.
    y += m <= 2;
}

// m must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
unsigned DaysInMonth(int64_t y, unsigned m) {
    static const unsigned table[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : table[m - 1];
}

int64_t DayNumber(std::chrono::system_clock::time_point t) {
    // Rounds down rather than towards zero, so a moment just before 1970 falls on day -1 and not
    // on day 0.
    return std::chrono::floor<Days>(t.time_since_epoch()).count();
}

// Reads minDigits..maxDigits digits at pos.
bool ReadNumber(std::string_view s, size_t& pos, size_t minDigits, size_t maxDigits, int64_t& out) {
    size_t n = 0;
    out = 0;
    // Stopping at maxDigits leaves further digits in place: a month of "123/" reads as 12, and the
    // Expect for '/' then fails on the 3. The small limits used here also keep out from
    // overflowing.
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        out = out * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}

bool Expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

} // namespace

bool UserData::Load(bool forceReload) {
    if (loaded && !forceReload) return false;
    const std::string text = eng::PreferenceStore::GetString(kStoreKey);
    std::unique_ptr<UserData> record;
    if (!text.empty()) {
        std::vector<std::string> problems;
        record = FromJson(text, &problems);
        for (const std::string& problem : problems) eng::Log::Warning("UserData: the stored record's " + problem);
        if (!record || !problems.empty()) {
            // Done before the record comes into use, because the next Save overwrites the key with
            // defaults in place of the unreadable fields.
            const std::string kept = eng::PreferenceStore::KeepAside(kStoreKey, text);
            eng::Log::Warning(std::string("UserData: the stored \"") + kStoreKey + "\" " +
                              (record ? "has fields that cannot be read" : "is not a JSON object") +
                              "; its text is kept under \"" + kept + "\"" + (record ? "" : ", starting a new record"));
        }
        if (!record) record = std::make_unique<UserData>();
        // Whatever was stored, this player has run the game before.
        if (record->session < 1) record->session = 1;
    }
    if (!record) record = std::make_unique<UserData>();
    record->OnAfterDeserialize();
    // A forced reload destroys the previous record here, so pointers and references into it must
    // not be kept across Load.
    current = std::move(record);
    loaded = true;
    return true;
}

bool UserData::IsLoaded() { return loaded; }

int UserData::Increment(int value) { return value == std::numeric_limits<int>::max() ? value : value + 1; }

void UserData::Save() {
    if (!current || !loaded) return;
    current->OnBeforeSerialize();
    eng::PreferenceStore::SetString(kStoreKey, current->ToJson());
    eng::PreferenceStore::Save();
}

void UserData::Unload() {
    current.reset();
    loaded = false;
}

void UserData::OnBeforeSerialize() { lastActiveTime = FormatDateTime(Now()); }

void UserData::OnAfterDeserialize() {
    isDifferentDayFromLastSession = false;
    std::chrono::system_clock::time_point last;
    // An empty or unreadable stamp gives no day to compare with: the flag stays false, and
    // dayActive only moves if it is still 0.
    if (ParseDateTime(lastActiveTime, last)) {
        // UTC days are compared for inequality. 23:59 and 00:01 count as two days, a gap of ten
        // days adds just one, and a clock set back to an earlier day also counts.
        if (DayNumber(Now()) != DayNumber(last)) {
            isDifferentDayFromLastSession = true;
            dayActive = Increment(dayActive);
        }
    } else if (dayActive == 0) {
        dayActive = 1;
    }
    // Runs on each call, so a forced reload counts as another session.
    session = Increment(session);
}

std::string UserData::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = name;
    j["level"] = level;
    j["dayActive"] = dayActive;
    j["session"] = session;
    j["rated"] = rated;
    j["lastActiveTime"] = lastActiveTime;
    // Written for the record only: Load has OnAfterDeserialize work it out afresh, whatever was
    // stored.
    j["isDifferentDayFromLastSession"] = isDifferentDayFromLastSession;
    j["adsData"] = adsData.ToJson();
    j["tempData"] = tempData.ToJson();
    return RecordJson::Dump(j);
}

std::unique_ptr<UserData> UserData::FromJson(std::string_view text, std::vector<std::string>* problems) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested below.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return nullptr;
    auto record = std::make_unique<UserData>();
    // Stands in when the caller passes no list, so the reads below need no null check.
    std::vector<std::string> ignored;
    RecordJson r(problems ? *problems : ignored);
    r.Read(j, "name", record->name);
    r.Read(j, "level", record->level);
    r.Read(j, "dayActive", record->dayActive);
    r.Read(j, "session", record->session);
    r.Read(j, "rated", record->rated);
    r.Read(j, "lastActiveTime", record->lastActiveTime);
    r.Read(j, "isDifferentDayFromLastSession", record->isDifferentDayFromLastSession);
    if (record->level < 1) {
        // Reported before the value is replaced, so that the problem names what was stored.
        r.Problem("level", record->level, "1");
        record->level = 1;
    }
    // Pairs each key with a pointer to its field, so both counters are repaired in place by the
    // same check.
    for (auto [key, field] : {std::pair{"dayActive", &record->dayActive}, std::pair{"session", &record->session}})
        if (*field < 0) {
            r.Problem(key, *field, "0");
            *field = 0;
        }
    // A missing key is accepted silently and keeps the default; a value of the wrong kind is
    // reported.
    if (auto it = j.find("adsData"); it != j.end()) {
        if (it->is_object()) record->adsData = AdsData::FromJson(*it, r.Nested("adsData"));
        else r.Problem("adsData", *it, "a new adsData");
    }
    if (auto it = j.find("tempData"); it != j.end()) {
        if (it->is_object()) record->tempData = TempData::FromJson(*it, r.Nested("tempData"));
        else r.Problem("tempData", *it, "{}");
    }
    return record;
}

UserData::Clock UserData::SetClock(Clock clock) {
    Clock previous = std::move(ClockHook());
    ClockHook() = std::move(clock);
    return previous;
}

std::chrono::system_clock::time_point UserData::Now() {
    const Clock& clock = ClockHook();
    return clock ? clock() : std::chrono::system_clock::now();
}

std::string UserData::FormatDateTime(std::chrono::system_clock::time_point t) {
    const int64_t secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    // Rounds down for times before 1970: -1 second gives day -86400 / 86400 = -1 and sod 86399,
    // which prints as 12/31/1969 23:59:59.
    const int64_t day = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t sod = secs - day * 86400;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(day, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04lld %02d:%02d:%02d", m, d, static_cast<long long>(y),
                  static_cast<int>(sod / 3600), static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60));
    return buf;
}

bool UserData::ParseDateTime(std::string_view text, std::chrono::system_clock::time_point& out) {
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    int64_t mo = 0, d = 0, y = 0, h = 0, mi = 0, s = 0;
    // The chain stops at the first mismatch. The year needs exactly four digits, and a single
    // space separates date and time.
    if (!ReadNumber(text, pos, 1, 2, mo) || !Expect(text, pos, '/') || !ReadNumber(text, pos, 1, 2, d) ||
        !Expect(text, pos, '/') || !ReadNumber(text, pos, 4, 4, y) || !Expect(text, pos, ' ') ||
        !ReadNumber(text, pos, 1, 2, h) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 1, 2, mi) ||
        !Expect(text, pos, ':') || !ReadNumber(text, pos, 1, 2, s))
        return false;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos != text.size()) return false;
    // The month is checked before DaysInMonth uses it as an index. Negative values cannot occur,
    // as ReadNumber takes no sign. 02/29/2024 passes and 02/29/2023 does not.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, static_cast<unsigned>(mo)) || h > 23 || mi > 59 ||
        s > 59)
        return false;
    const int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    const int64_t seconds = days * 86400 + h * 3600 + mi * 60 + s;
    // The clock counts nanoseconds: years beyond about 1677..2262 do not fit in it.
    using ClockDuration = std::chrono::system_clock::duration;
    constexpr int64_t kLatest = std::chrono::duration_cast<std::chrono::seconds>(ClockDuration::max()).count();
    constexpr int64_t kEarliest = std::chrono::duration_cast<std::chrono::seconds>(ClockDuration::min()).count();
    // Compared in whole seconds, because the conversion below multiplies up to clock ticks and
    // would overflow outside this range.
    if (seconds > kLatest || seconds < kEarliest) return false;
    // The only write to out: on each failure above, the caller's value is left as it was.
    out =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<ClockDuration>(std::chrono::seconds(seconds)));
    return true;
}
