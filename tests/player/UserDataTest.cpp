/*
 * Checks how the player's record travels between memory and the JSON text under "user_data": what
 * a first run gets, how sessions and days are counted, and how damaged text is read field by
 * field. The current record and the clock are static, so the fixture unloads one and replaces the
 * other. A run of the application is Unload, Load and perhaps Save; Load does the counting and
 * Save stamps the time, so which runs save decides what the next one sees. The last suites try ad
 * counters, date text and the cipher functions without a store.
 */
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "player/UserData.h"
#include "tests/engine/store/TempFolder.h"
#include <ctime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using eng::LogCapture;
using eng::PreferenceStore;
using Clock = std::chrono::system_clock;

namespace {

// Built with the C library, independent of the record's own date code.
Clock::time_point Utc(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 5 March 2024 becomes 124, 2 and 5.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm takes the fields as UTC. mktime would apply the machine's time zone and make the day
    // tests depend on where they run.
    return Clock::from_time_t(timegm(&tm));
}

class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreferenceStore::UseMemory();
        UserData::Unload();
        // The lambda reads now through this, so a test moves time just by assigning now. The
        // former clock is kept, because this one must be taken out again before the fixture is
        // destroyed.
        previousClock = UserData::SetClock([this] { return now; });
    }
    void TearDown() override {
        UserData::SetClock(std::move(previousClock));
        UserData::Unload();
        PreferenceStore::UseMemory();
    }
    // One application run: load, then optionally the save done at pause or quit.
    void Run(Clock::time_point at, bool save = true) {
        now = at;
        // Forgets the record without saving it. Without this call Load(false) would find a record
        // already loaded, return false and fail the ASSERT.
        UserData::Unload();
        ASSERT_TRUE(UserData::Load(false));
        // The save stamps the record with now, and that is the time the next run compares its date
        // with.
        if (save) UserData::Save();
    }
    Clock::time_point now = Utc(2024, 3, 5, 10, 0, 0);
    UserData::Clock previousClock;
};

TEST_F(UserDataTest, FirstRunOnACleanDevice) {
    EXPECT_FALSE(UserData::IsLoaded());
    EXPECT_EQ(UserData::current, nullptr);
    ASSERT_TRUE(UserData::Load(false));
    ASSERT_NE(UserData::current, nullptr);
    const UserData& u = *UserData::current;
    EXPECT_TRUE(UserData::IsLoaded());
    EXPECT_EQ(u.name, "Me");
    EXPECT_EQ(u.level, 1);
    EXPECT_EQ(u.dayActive, 1);
    // With nothing stored the count stays at 1. Any text in the store, even an empty object, gives
    // at least 2 in the tests below.
    EXPECT_EQ(u.session, 1);
    EXPECT_FALSE(u.rated);
    EXPECT_FALSE(u.isDifferentDayFromLastSession);
    // Loading does not stamp the time; it stays empty until the first Save.
    EXPECT_EQ(u.lastActiveTime, "");
    EXPECT_FALSE(u.adsData.removedAds);
    EXPECT_EQ(u.adsData.interstitialImpression, 0);
    EXPECT_EQ(u.adsData.rewardedImpression, 0);
    EXPECT_TRUE(u.adsData.rewardedAdCounters.empty());
    EXPECT_FALSE(PreferenceStore::HasKey("user_data")) << "only Save writes the record";
}

TEST_F(UserDataTest, FreshRecordIsStoredInFieldOrderCompactly) {
    now = Utc(2024, 3, 5, 4, 7, 9);
    ASSERT_TRUE(UserData::Load(false));
    UserData::Save();
    // The whole text is compared, so a field that is moved, renamed or added, or a space between
    // tokens, fails here. Numbers in the date are padded to two digits, and tempData is written as
    // an empty object.
    EXPECT_EQ(PreferenceStore::GetString("user_data"),
              R"({"name":"Me","level":1,"dayActive":1,"session":1,"rated":false,)"
              R"("lastActiveTime":"03/05/2024 04:07:09","isDifferentDayFromLastSession":false,)"
              R"("adsData":{"removedAds":false,"interstitialImpression":0,"rewardedImpression":0,)"
              R"("rewardedAdCounters":[]},"tempData":{}})");
}

TEST_F(UserDataTest, CountersAreStoredAsObjectsWithIdAndCount) {
    ASSERT_TRUE(UserData::Load(false));
    UserData::current->adsData.AddRewardedAdsCount("revive", 2);
    // The quotation marks show that ids are escaped as JSON strings and not just pasted between
    // quotes.
    UserData::current->adsData.AddRewardedAdsCount("skin \"gold\"", 1);
    UserData::Save();
    const std::string text = PreferenceStore::GetString("user_data");
    EXPECT_NE(text.find(R"("rewardedAdCounters":[{"id":"revive","count":2},{"id":"skin \"gold\"","count":1}])"),
              std::string::npos)
        << text;
}

// The first run loads and saves at saved; the second only loads, at started.
struct DayCase {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // only, and must be unique in the suite.
    const char* name;
    Clock::time_point saved;
    Clock::time_point started;
    bool newDay;
};

class DayCountTest : public UserDataTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DayCountTest, NextRunComparesUtcDatesWithTheLastSave) {
    const DayCase& c = GetParam();
    Run(c.saved);
    Run(c.started, false);
    const UserData& u = *UserData::current;
    EXPECT_EQ(u.session, 2);
    // The first run leaves the count at 1, so a new date gives 2 however many days lie between.
    EXPECT_EQ(u.dayActive, c.newDay ? 2 : 1);
    EXPECT_EQ(u.isDifferentDayFromLastSession, c.newDay);
}

// What counts is whether the UTC dates differ, not by how much or in which direction: one second
// across midnight is a new day, the 46 days from 5 March to 20 April add just one, and a clock set
// back by a day adds one as well.
INSTANTIATE_TEST_SUITE_P(
    Runs, DayCountTest,
    ::testing::Values(DayCase{"same_day", Utc(2024, 3, 5, 0, 0, 0), Utc(2024, 3, 5, 23, 59, 59), false},
                      DayCase{"same_second", Utc(2024, 3, 5, 9, 30, 0), Utc(2024, 3, 5, 9, 30, 0), false},
                      DayCase{"just_after_midnight", Utc(2024, 3, 5, 23, 59, 59), Utc(2024, 3, 6, 0, 0, 0), true},
                      DayCase{"weeks_later_counts_once", Utc(2024, 3, 5), Utc(2024, 4, 20), true},
                      DayCase{"leap_day", Utc(2024, 2, 28), Utc(2024, 2, 29), true},
                      DayCase{"new_year", Utc(2023, 12, 31, 23), Utc(2024, 1, 1, 1), true},
                      DayCase{"clock_set_back", Utc(2024, 3, 5), Utc(2024, 3, 4), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDataTest, DaysAreCountedAgainstTheLastSaveNotTheLastStart) {
    Run(Utc(2024, 3, 5, 8));
    // Two starts the next day, the first ended without a save: both see a new day.
    Run(Utc(2024, 3, 6, 8), false);
    EXPECT_TRUE(UserData::current->isDifferentDayFromLastSession);
    Run(Utc(2024, 3, 6, 9));
    EXPECT_TRUE(UserData::current->isDifferentDayFromLastSession);
    EXPECT_EQ(UserData::current->dayActive, 2);
    EXPECT_EQ(UserData::current->session, 2) << "the unsaved run's counting was lost with it";
    // Started before midnight and saved after it: the new day is not counted later that day.
    Run(Utc(2024, 3, 6, 23, 50), false);
    EXPECT_FALSE(UserData::current->isDifferentDayFromLastSession);
    now = Utc(2024, 3, 7, 0, 10);
    UserData::Save();
    Run(Utc(2024, 3, 7, 12), false);
    EXPECT_FALSE(UserData::current->isDifferentDayFromLastSession);
    EXPECT_EQ(UserData::current->dayActive, 2);
    // The saved runs made 1 on the 5th, then 2 and 3 on the 6th, and this load makes 4. The run
    // that ended without a save left no trace in the count.
    EXPECT_EQ(UserData::current->session, 4);
}

TEST_F(UserDataTest, UnreadableLastActiveTimeStartsDaysAtOneOnlyFromZero) {
    // Each text fails for its own reason: empty, words, month 13, days that their month lacks (30
    // February, 29 February 2023), hour 24, minute 60, ISO order, a two-digit year, trailing
    // letters, and a date without a time.
    const char* texts[] = {"",
                           "yesterday",
                           "13/01/2024 10:00:00",
                           "02/30/2024 10:00:00",
                           "02/29/2023 10:00:00",
                           "03/05/2024 24:00:00",
                           "03/05/2024 10:60:00",
                           "2024-03-05T10:00:00Z",
                           "03/05/24 10:00:00",
                           "03/05/2024 10:00:00 PM",
                           "03/05/2024"};
    for (const char* text : texts)
        for (int stored : {0, 5}) {
            SCOPED_TRACE(std::string(text) + " dayActive " + std::to_string(stored));
            UserData::Unload();
            // Put together by hand, since Save would stamp a readable time over the one under
            // test.
            PreferenceStore::SetString("user_data", std::string(R"({"dayActive":)") + std::to_string(stored) +
                                                        R"(,"lastActiveTime":")" + text + R"("})");
            ASSERT_TRUE(UserData::Load(false));
            // Without a readable time there is no date to compare, so no day is added: a stored 5
            // stays 5, and only 0 is lifted to 1.
            EXPECT_EQ(UserData::current->dayActive, stored == 0 ? 1 : stored);
            EXPECT_FALSE(UserData::current->isDifferentDayFromLastSession);
            EXPECT_EQ(UserData::current->session, 2) << "a stored record is a returning player";
        }
}

TEST_F(UserDataTest, SecondLoadWithoutForcingDoesNothing) {
    ASSERT_TRUE(UserData::Load(false));
    UserData* first = UserData::current.get();
    // An unsaved change serves as a marker: reading the store again would put the level back to 1.
    first->level = 4;
    EXPECT_FALSE(UserData::Load(false));
    // The address is compared as well, to show that the record was left alone and not rebuilt with
    // equal values.
    EXPECT_EQ(UserData::current.get(), first);
    EXPECT_EQ(UserData::current->session, 1);
    EXPECT_EQ(UserData::current->level, 4);
}

TEST_F(UserDataTest, ForcedLoadDropsUnsavedChangesAndCountsARun) {
    ASSERT_TRUE(UserData::Load(false));
    UserData::current->level = 3;
    UserData::Save();
    UserData::current->level = 8;
    UserData::current->rated = true;
    ASSERT_TRUE(UserData::Load(true));
    EXPECT_EQ(UserData::current->level, 3);
    EXPECT_FALSE(UserData::current->rated);
    // The first load made 1 and the save stored it; the forced load counts on from the stored
    // value, as a new run would.
    EXPECT_EQ(UserData::current->session, 2);
}

TEST_F(UserDataTest, SaveBeforeAnyLoadWritesNothing) {
    UserData::Save();
    EXPECT_FALSE(PreferenceStore::HasKey("user_data"));
    // A record put in place by hand does not count as loaded, so Save must refuse it. Otherwise
    // blank values could replace a player's stored record.
    UserData::current = std::make_unique<UserData>();
    UserData::Save();
    EXPECT_FALSE(PreferenceStore::HasKey("user_data")) << "a record that was never loaded is not saved";
    // Save turns back before it touches the record, so not even the time is stamped.
    EXPECT_EQ(UserData::current->lastActiveTime, "");
}

TEST_F(UserDataTest, EveryFieldSurvivesASaveAndLoad) {
    ASSERT_TRUE(UserData::Load(false));
    UserData& u = *UserData::current;
    u.level = 257;
    u.rated = true;
    u.adsData.removedAds = true;
    u.adsData.interstitialImpression = 12;
    u.adsData.rewardedImpression = 3;
    u.adsData.AddRewardedAdsCount("a", 1);
    // These are UTF-8 bytes outside ASCII; such an id has to come back byte for byte, or its
    // counter could no longer be found.
    u.adsData.AddRewardedAdsCount("\xc3\xa9t\xc3\xa9", 4);
    UserData::Save();
    ASSERT_TRUE(UserData::Load(true));
    // Fetched anew after the forced load, which may replace the object that u refers to.
    const UserData& r = *UserData::current;
    EXPECT_EQ(r.name, "Me");
    EXPECT_EQ(r.level, 257);
    EXPECT_TRUE(r.rated);
    EXPECT_EQ(r.lastActiveTime, "03/05/2024 10:00:00");
    EXPECT_TRUE(r.adsData.removedAds);
    EXPECT_EQ(r.adsData.interstitialImpression, 12);
    EXPECT_EQ(r.adsData.rewardedImpression, 3);
    ASSERT_EQ(r.adsData.rewardedAdCounters.size(), 2u);
    EXPECT_EQ(r.adsData.GetRewardedAdsCount("a"), 1);
    EXPECT_EQ(r.adsData.GetRewardedAdsCount("\xc3\xa9t\xc3\xa9"), 4);
}

// Every text key that holds a kept-aside copy of the record.
std::vector<std::string> KeptCopies() {
    std::vector<std::string> out;
    for (const std::string& key : PreferenceStore::Keys())
        if (key.rfind(UserData::kKeptAsidePrefix, 0) == 0) out.push_back(PreferenceStore::GetString(key));
    return out;
}

TEST_F(UserDataTest, UnreadableStoredTextIsKeptAsideAndANewRecordStarts) {
    // Broken JSON and well-formed JSON that is no object are treated alike: neither holds fields
    // to read.
    const char* texts[] = {"{", "not json", "[]", "null", "42", "\"Me\"", "{\"level\":2,}"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        UserData::Unload();
        // Clears the copy kept for the previous text, since exactly one is expected below.
        PreferenceStore::DeleteAll();
        PreferenceStore::SetString("user_data", text);
        LogCapture log;
        ASSERT_TRUE(UserData::Load(false));
        EXPECT_EQ(UserData::current->level, 1);
        EXPECT_EQ(UserData::current->session, 2) << "a stored text, even a broken one, is not a first run";
        EXPECT_EQ(UserData::current->dayActive, 1);
        EXPECT_EQ(KeptCopies(), std::vector<std::string>{text});
        EXPECT_EQ(log.Count(UserData::kKeptAsidePrefix), 1);
        UserData::Save();
        // The save has replaced the text under "user_data", but the copy lies under its own key
        // and must stay.
        EXPECT_EQ(KeptCopies(), std::vector<std::string>{text});
        ASSERT_NE(UserData::FromJson(PreferenceStore::GetString("user_data")), nullptr);
    }
}

// A record with every field away from its default, stored on an earlier day.
nlohmann::ordered_json GoodRecord() {
    // ordered_json keeps the keys as written here; plain nlohmann::json would sort them.
    return nlohmann::ordered_json::parse(
        R"({"name":"Ann","level":7,"dayActive":3,"session":4,"rated":true,"lastActiveTime":"03/01/2024 10:00:00",)"
        R"("isDifferentDayFromLastSession":false,"adsData":{"removedAds":true,"interstitialImpression":12,)"
        R"("rewardedImpression":2,"rewardedAdCounters":[{"id":"a","count":2}]},"tempData":{}})");
}

// The good record as it stands after loading, not as stored: dayActive 3 becomes 4, because 1
// March differs from the fixture's 5 March, and session 4 becomes 5. A case changes only the
// members that its damage affects.
struct Loaded {
    std::string name = "Ann";
    int level = 7, dayActive = 4, session = 5;
    bool rated = true, removedAds = true;
    int interstitialImpression = 12, rewardedImpression = 2;
    size_t counters = 1;
};

struct DamagedCase {
    const char* name;
    std::vector<std::string> path; // where the bad value goes in the good record
    std::string value;             // JSON
    // A plain function pointer, so the lambdas given for it cannot capture anything.
    void (*expect)(Loaded&);       // the fields that differ from the good record after loading
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DamagedCase. Failures then show the case's name in place of the raw bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedRecordTest : public UserDataTest, public ::testing::WithParamInterface<DamagedCase> {};

// One bad field: it alone takes the new-record default, with a line naming it
// and its value; the record's text is kept aside byte for byte; the player
// keeps the level and is not taken for a new one.
TEST_P(DamagedRecordTest, OnlyTheBadFieldTakesItsDefault) {
    const DamagedCase& c = GetParam();
    nlohmann::ordered_json j = GoodRecord();
    nlohmann::ordered_json* slot = &j;
    // Goes down one key at a time. On an object, operator[] inserts a key it does not find, so a
    // misspelt path would add a field and leave the intended one undamaged.
    for (const std::string& key : c.path) slot = &(*slot)[key];
    *slot = nlohmann::ordered_json::parse(c.value);
    // Spaces as another writer might leave them: the kept copy must be these very bytes.
    std::string text = j.dump(1, ' ');
    PreferenceStore::SetString("user_data", text);
    LogCapture log;
    ASSERT_TRUE(UserData::Load(false));
    Loaded want;
    c.expect(want);
    const UserData& u = *UserData::current;
    EXPECT_EQ(u.name, want.name);
    EXPECT_EQ(u.level, want.level);
    EXPECT_EQ(u.dayActive, want.dayActive);
    EXPECT_EQ(u.session, want.session);
    EXPECT_NE(u.session, 1) << "a stored record is never a first run";
    EXPECT_EQ(u.rated, want.rated);
    EXPECT_EQ(u.adsData.removedAds, want.removedAds);
    EXPECT_EQ(u.adsData.interstitialImpression, want.interstitialImpression);
    EXPECT_EQ(u.adsData.rewardedImpression, want.rewardedImpression);
    EXPECT_EQ(u.adsData.rewardedAdCounters.size(), want.counters);

    std::string field;
    // Nested fields are named with dots, so {"adsData", "removedAds"} becomes adsData.removedAds.
    for (const std::string& key : c.path) field += (field.empty() ? "" : ".") + key;
    EXPECT_EQ(log.Count("field \"" + field + "\""), 1) << "one line names the field";
    const std::string shown = nlohmann::ordered_json::parse(c.value).dump();
    // Up to 80 characters the value must be followed by a semicolon, which proves that it was
    // logged whole. For longer ones, such as the 200000-letter name, only the first 40 characters
    // are looked for.
    const std::string named = "holds " + (shown.size() <= 80 ? shown + ";" : shown.substr(0, 40));
    EXPECT_EQ(log.Count(named), 1) << "and its value: " << named;
    EXPECT_EQ(KeptCopies(), std::vector<std::string>{text});

    // Loading the same damage again keeps no second copy; a new damage keeps its own.
    ASSERT_TRUE(UserData::Load(true));
    // Nothing has been saved since the first load, so this one met the same damaged text again.
    EXPECT_EQ(KeptCopies().size(), 1u);
    UserData::Save();
    EXPECT_EQ(KeptCopies(), std::vector<std::string>{text}) << "a save does not touch the kept copy";
    // A different damaged text, so its copy has to stand beside the first and not replace it.
    PreferenceStore::SetString("user_data", R"({"level":"x"})");
    ASSERT_TRUE(UserData::Load(true));
    EXPECT_EQ(KeptCopies().size(), 2u);
}

// Levels start at 1, so 0 and -3 are as bad as text, and 4294967296 is 2 to the 32nd, beyond an
// int. A bad session falls back first and is counted afterwards, which gives 2, while a bad
// dayActive ends at 1 although the date has changed. A bad tempData is reported and its text kept,
// but no checked value changes.
INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedRecordTest,
    ::testing::Values(
        DamagedCase{"level_text", {"level"}, R"("7x")", [](Loaded& w) { w.level = 1; }},
        DamagedCase{"level_fraction", {"level"}, "7.5", [](Loaded& w) { w.level = 1; }},
        DamagedCase{"level_zero", {"level"}, "0", [](Loaded& w) { w.level = 1; }},
        DamagedCase{"level_negative", {"level"}, "-3", [](Loaded& w) { w.level = 1; }},
        DamagedCase{"level_too_big", {"level"}, "4294967296", [](Loaded& w) { w.level = 1; }},
        DamagedCase{"level_null", {"level"}, "null", [](Loaded& w) { w.level = 1; }},
        DamagedCase{"rated_text", {"rated"}, R"("yes")", [](Loaded& w) { w.rated = false; }},
        DamagedCase{"rated_two", {"rated"}, "2", [](Loaded& w) { w.rated = false; }},
        DamagedCase{"session_text", {"session"}, R"("x")", [](Loaded& w) { w.session = 2; }},
        DamagedCase{"session_negative", {"session"}, "-4", [](Loaded& w) { w.session = 2; }},
        DamagedCase{"days_fraction", {"dayActive"}, "2.5", [](Loaded& w) { w.dayActive = 1; }},
        DamagedCase{"name_number", {"name"}, "5", [](Loaded& w) { w.name = "Me"; }},
        DamagedCase{"temp_number", {"tempData"}, "3", [](Loaded&) {}},
        DamagedCase{"ads_array",
                    {"adsData"},
                    "[]",
                    [](Loaded& w) {
                        // The array stands in place of the whole object, so all the fields inside
                        // fall back together, including those that were good.
                        w.removedAds = false;
                        w.interstitialImpression = w.rewardedImpression = 0;
                        w.counters = 0;
                    }},
        DamagedCase{"impressions_negative",
                    {"adsData", "interstitialImpression"},
                    "-5",
                    [](Loaded& w) { w.interstitialImpression = 0; }},
        DamagedCase{
            "removed_ads_text", {"adsData", "removedAds"}, R"("true")", [](Loaded& w) { w.removedAds = false; }},
        DamagedCase{"counters_object", {"adsData", "rewardedAdCounters"}, "{}", [](Loaded& w) { w.counters = 0; }},
        DamagedCase{"huge_name", {"name"}, "[\"" + std::string(200000, 'x') + "\"]", [](Loaded& w) { w.name = "Me"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDataTest, OtherWritersFormsOfNumbersAndBooleansRead) {
    struct Case {
        const char* text;
        int level;
        bool rated, removedAds;
    };
    // These forms are read without a log line or a kept copy: whole numbers as text, with a plus
    // sign or as 7.0, and 0 or 1 for a boolean. The limits are in the damaged cases, where 7.5 is
    // no level and 2 no boolean. The last row is the largest int, which must still pass.
    const Case cases[] = {
        {R"({"level":"7","rated":1,"adsData":{"removedAds":0}})", 7, true, false},
        {R"({"level":7.0,"rated":0,"adsData":{"removedAds":1}})", 7, false, true},
        {R"({"level":"7.0","rated":true,"adsData":{"removedAds":1.0}})", 7, true, true},
        {R"({"level":"+12","rated":false})", 12, false, false},
        {R"({"level":2147483647})", 2147483647, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UserData::Unload();
        PreferenceStore::DeleteAll();
        PreferenceStore::SetString("user_data", c.text);
        LogCapture log;
        ASSERT_TRUE(UserData::Load(false));
        EXPECT_EQ(UserData::current->level, c.level);
        EXPECT_EQ(UserData::current->rated, c.rated);
        EXPECT_EQ(UserData::current->adsData.removedAds, c.removedAds);
        EXPECT_EQ(UserData::current->session, 2) << "read records are returning players";
        // GoogleTest evaluates the streamed message only when the check fails, so an empty list is
        // never indexed.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
        EXPECT_TRUE(KeptCopies().empty());
    }
}

TEST_F(UserDataTest, MissingKeysTakeNewRecordDefaultsQuietly) {
    struct Case {
        const char* text;
        int level, dayActive, session;
        bool rated;
        const char* name;
    };
    // A missing key is not damage, so nothing is logged or kept aside. A missing session starts
    // from 1 and is counted to 2. In the last row session is already the largest int and must stay
    // there, while dayActive does not move because no stored time is present.
    const Case cases[] = {
        {R"({})", 1, 1, 2, false, "Me"},
        {R"({"level":7})", 7, 1, 2, false, "Me"},
        {R"({"level":7,"session":4,"rated":true,"name":"Ann"})", 7, 1, 5, true, "Ann"},
        {R"({"dayActive":2147483647,"session":2147483647})", 1, 2147483647, 2147483647, false, "Me"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UserData::Unload();
        PreferenceStore::SetString("user_data", c.text);
        LogCapture log;
        ASSERT_TRUE(UserData::Load(false));
        const UserData& u = *UserData::current;
        EXPECT_EQ(u.level, c.level);
        EXPECT_EQ(u.dayActive, c.dayActive);
        EXPECT_EQ(u.session, c.session);
        EXPECT_EQ(u.rated, c.rated);
        EXPECT_EQ(u.name, c.name);
        EXPECT_TRUE(KeptCopies().empty());
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(UserDataTest, CountersStopAtTheLargestValue) {
    EXPECT_EQ(UserData::Increment(0), 1);
    // Only the upper end is special; a negative count goes up like any other.
    EXPECT_EQ(UserData::Increment(-1), 0);
    EXPECT_EQ(UserData::Increment(2147483646), 2147483647);
    // Adding 1 here would overflow a signed int, which is undefined behaviour in C++.
    EXPECT_EQ(UserData::Increment(2147483647), 2147483647);
}

TEST_F(UserDataTest, PartlyBrokenAdsDataKeepsWhatReads) {
    PreferenceStore::SetString(
        "user_data",
        R"({"adsData":{"interstitialImpression":3,"removedAds":"yes",)"
        R"("rewardedAdCounters":[{"id":"a","count":2},5,{"count":1},{"id":"b","count":"x"}]},"coins":10})");
    LogCapture log;
    ASSERT_TRUE(UserData::Load(false));
    EXPECT_EQ(log.Count("field \"adsData.removedAds\" holds \"yes\""), 1);
    // The index is the position in the stored array. The bare 5 is dropped on loading, so stored
    // entry 3, named in the next log line, ends up as entry 2 of the loaded list.
    EXPECT_EQ(log.Count("field \"adsData.rewardedAdCounters[1]\" holds 5"), 1);
    EXPECT_EQ(log.Count("field \"adsData.rewardedAdCounters[3].count\" holds \"x\""), 1);
    // Three fields are damaged, but the text is kept once, as a whole.
    EXPECT_EQ(KeptCopies().size(), 1u);
    const AdsData& a = UserData::current->adsData;
    EXPECT_EQ(a.interstitialImpression, 3);
    EXPECT_FALSE(a.removedAds);
    ASSERT_EQ(a.rewardedAdCounters.size(), 3u);
    EXPECT_EQ(a.rewardedAdCounters[0].id, "a");
    EXPECT_EQ(a.rewardedAdCounters[0].count, 2);
    // An entry without an id is kept with an empty one; only a value that is no object is left
    // out.
    EXPECT_EQ(a.rewardedAdCounters[1].id, "");
    EXPECT_EQ(a.rewardedAdCounters[1].count, 1);
    EXPECT_EQ(a.rewardedAdCounters[2].id, "b");
    // The unreadable count falls to 0 without costing the entry its id.
    EXPECT_EQ(a.rewardedAdCounters[2].count, 0);
    UserData::Save();
    EXPECT_EQ(PreferenceStore::GetString("user_data").find("coins"), std::string::npos)
        << "keys that are not fields of the record are not written back";
}

TEST_F(UserDataTest, SaveFlushesTheStoreToDisk) {
    TempFolder dir;
    const std::string path = dir.File("prefs.json");
    PreferenceStore::UseFile(path);
    ASSERT_TRUE(UserData::Load(false));
    UserData::current->level = 6;
    UserData::Save();
    // The store is opened again from the same path, so the level can come only from the file and
    // not from memory.
    PreferenceStore::UseFile(path);
    // Forced, because the record from before is still loaded and Load(false) would leave it alone.
    ASSERT_TRUE(UserData::Load(true));
    EXPECT_EQ(UserData::current->level, 6);
    EXPECT_EQ(UserData::current->session, 2);
}

TEST(RewardedCounters, OperationsFollowExactIdentifiers) {
    AdsData a;
    EXPECT_EQ(a.GetRewardedAdsCount("coins"), 0);
    // Removing an id that is not listed does nothing, and neither this nor the lookup above
    // creates an entry.
    a.RemoveRewardedAdsCount("coins");
    EXPECT_TRUE(a.rewardedAdCounters.empty());
    a.AddRewardedAdsCount("coins", 2);
    a.AddRewardedAdsCount("Coins", 5);
    a.AddRewardedAdsCount("coins", 3);
    ASSERT_EQ(a.rewardedAdCounters.size(), 2u);
    // 2 + 3 from the two additions to "coins"; the 5 under "Coins" is a separate counter, since
    // letter case matters.
    EXPECT_EQ(a.GetRewardedAdsCount("coins"), 5);
    EXPECT_EQ(a.GetRewardedAdsCount("Coins"), 5);
    EXPECT_EQ(a.GetRewardedAdsCount("COINS"), 0);
    a.RemoveRewardedAdsCount("COINS");
    EXPECT_EQ(a.rewardedAdCounters.size(), 2u);
    a.RemoveRewardedAdsCount("coins");
    ASSERT_EQ(a.rewardedAdCounters.size(), 1u);
    EXPECT_EQ(a.rewardedAdCounters[0].id, "Coins");
    // The counter already holds 5, so the plain sum would pass the largest int.
    a.AddRewardedAdsCount("Coins", 2147483647);
    EXPECT_EQ(a.GetRewardedAdsCount("Coins"), 2147483647) << "counts stop at the largest value instead of wrapping";
}

TEST(RewardedCounters, DuplicateIdentifiersActOnTheFirstOnly) {
    AdsData a;
    // Filled directly, because AddRewardedAdsCount raises an existing entry and so would not
    // produce a second "x".
    a.rewardedAdCounters = {{"x", 1}, {"x", 10}};
    EXPECT_EQ(a.GetRewardedAdsCount("x"), 1);
    a.AddRewardedAdsCount("x", 1);
    EXPECT_EQ(a.rewardedAdCounters[0].count, 2);
    EXPECT_EQ(a.rewardedAdCounters[1].count, 10);
    // Removes one entry, not each match, so the 10 behind it survives and is what a later lookup
    // would find.
    a.RemoveRewardedAdsCount("x");
    ASSERT_EQ(a.rewardedAdCounters.size(), 1u);
    EXPECT_EQ(a.rewardedAdCounters[0].count, 10);
}

TEST(RecordDates, WrittenFormReadsBackToTheSameSecond) {
    struct Case {
        Clock::time_point t;
        const char* text;
    };
    const Case cases[] = {
        {Utc(2024, 3, 5, 4, 7, 9), "03/05/2024 04:07:09"},     {Utc(1970, 1, 1, 0, 0, 0), "01/01/1970 00:00:00"},
        {Utc(2000, 2, 29, 23, 59, 59), "02/29/2000 23:59:59"}, {Utc(1969, 12, 31, 23, 0, 0), "12/31/1969 23:00:00"},
        {Utc(2099, 12, 31, 12, 30, 0), "12/31/2099 12:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // For times before 1970 the cut has to go down, not towards zero. 23:00:00 on 31 December
        // 1969 is -3600 s; with 999 ms added it is -3599.001 s, which cut towards zero would print
        // as 23:00:01.
        EXPECT_EQ(UserData::FormatDateTime(c.t + std::chrono::milliseconds(999)), c.text) << "fractions are cut";
        Clock::time_point back;
        ASSERT_TRUE(UserData::ParseDateTime(c.text, back));
        // Compared with the time before the 999 ms were added, since the text holds whole seconds
        // only.
        EXPECT_EQ(back, c.t);
    }
    Clock::time_point t;
    ASSERT_TRUE(UserData::ParseDateTime("3/5/2024 4:07:09", t)) << "short month, day and hour read too";
    EXPECT_EQ(t, Utc(2024, 3, 5, 4, 7, 9));
}

TEST(RecordCipher, EncryptAndDecryptReturnTheirInput) {
    const std::string text = R"({"level":3})";
    // Each direction is compared with the input by itself. A round trip alone would also pass if
    // both changed the text and undid each other.
    EXPECT_EQ(UserData::EncryptData(text, "key"), text);
    EXPECT_EQ(UserData::DecryptData(text, "key"), text);
}

} // namespace
