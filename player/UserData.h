#pragma once
#include "player/AdsData.h"
#include "player/TempData.h"
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The saved player record, stored as one compact JSON text under "user_data"
// in the preference store. Main thread only.
class UserData {
public:
    std::string name = "Me";
    int level = 1;
    int dayActive = 0;
    int session = 0;
    bool rated = false;
    std::string lastActiveTime; // UTC, "MM/dd/yyyy HH:mm:ss" (invariant general date-time form)
    bool isDifferentDayFromLastSession = false;
    AdsData adsData;
    TempData tempData;

    static constexpr const char* kStoreKey = "user_data";
    // A stored text that cannot be read whole is copied to a key starting with
    // this (then a UTC stamp), so it is not lost; no later copy replaces it.
    static constexpr const char* kKeptAsidePrefix = "user_data.unreadable-";

    // Absent until the first Load; replaced by a forced load.
    static std::unique_ptr<UserData> current;

    // Reads the stored record (or makes a new one) and counts the run. Does
    // nothing and returns false when already loaded and not forced. Each field
    // is read on its own: one that cannot be read takes its default with a log
    // line, and the stored text is kept aside. A stored record, however
    // damaged, never counts as the first run.
    static bool Load(bool forceReload);
    static bool IsLoaded();
    // Stamps, writes and flushes current; nothing before a load.
    static void Save();
    // Forgets the record and the loaded flag (tests).
    static void Unload();

    // value + 1, staying at the largest int: every counter of the record
    // counts up through this, so none wraps into negative numbers.
    static int Increment(int value);

    void OnBeforeSerialize();
    void OnAfterDeserialize();

    static std::string EncryptData(const std::string& data, const std::string& key) {
        (void)key;
        return data;
    }
    static std::string DecryptData(const std::string& data, const std::string& key) {
        (void)key;
        return data;
    }

    // Keys in field order, compact.
    std::string ToJson() const;
    // Nothing when text is not a JSON object; missing keys keep the defaults
    // of a new record, and so do values that cannot be read, each adding one
    // line to problems (when given). A level below 1 reads as 1, counters below
    // 0 as 0.
    static std::unique_ptr<UserData> FromJson(std::string_view text, std::vector<std::string>* problems = nullptr);

    // "Now" for the day counting and the save stamp; replaceable in tests.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static Clock SetClock(Clock clock); // returns the previous one; empty restores the system clock
    static std::chrono::system_clock::time_point Now();

    // UTC "MM/dd/yyyy HH:mm:ss", and its reading (one- or two-digit month, day
    // and time fields are accepted). False when the text is not such a date.
    static std::string FormatDateTime(std::chrono::system_clock::time_point t);
    static bool ParseDateTime(std::string_view text, std::chrono::system_clock::time_point& out);

private:
    static bool loaded;
};
