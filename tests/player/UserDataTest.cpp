#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "player/UserData.h"
#include "tests/engine/store/TempFolder.h"
#include <ctime>
#include <gtest/gtest.h>

using eng::LogCapture;
using eng::PreferenceStore;
using Clock = std::chrono::system_clock;

namespace {

// Built with the C library, independent of the record's own date code.
Clock::time_point Utc(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return Clock::from_time_t(timegm(&tm));
}

class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreferenceStore::UseMemory();
        UserData::Unload();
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
        UserData::Unload();
        ASSERT_TRUE(UserData::Load(false));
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
    EXPECT_EQ(u.session, 1);
    EXPECT_FALSE(u.rated);
    EXPECT_FALSE(u.isDifferentDayFromLastSession);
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
    EXPECT_EQ(PreferenceStore::GetString("user_data"),
              R"({"name":"Me","level":1,"dayActive":1,"session":1,"rated":false,)"
              R"("lastActiveTime":"03/05/2024 04:07:09","isDifferentDayFromLastSession":false,)"
              R"("adsData":{"removedAds":false,"interstitialImpression":0,"rewardedImpression":0,)"
              R"("rewardedAdCounters":[]},"tempData":{}})");
}

TEST_F(UserDataTest, CountersAreStoredAsObjectsWithIdAndCount) {
    ASSERT_TRUE(UserData::Load(false));
    UserData::current->adsData.AddRewardedAdsCount("revive", 2);
    UserData::current->adsData.AddRewardedAdsCount("skin \"gold\"", 1);
    UserData::Save();
    const std::string text = PreferenceStore::GetString("user_data");
    EXPECT_NE(text.find(R"("rewardedAdCounters":[{"id":"revive","count":2},{"id":"skin \"gold\"","count":1}])"),
              std::string::npos)
        << text;
}

struct DayCase {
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
    EXPECT_EQ(u.dayActive, c.newDay ? 2 : 1);
    EXPECT_EQ(u.isDifferentDayFromLastSession, c.newDay);
}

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
    EXPECT_EQ(UserData::current->session, 4);
}

TEST_F(UserDataTest, UnreadableLastActiveTimeStartsDaysAtOneOnlyFromZero) {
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
            PreferenceStore::SetString("user_data", std::string(R"({"dayActive":)") + std::to_string(stored) +
                                                        R"(,"lastActiveTime":")" + text + R"("})");
            ASSERT_TRUE(UserData::Load(false));
            EXPECT_EQ(UserData::current->dayActive, stored == 0 ? 1 : stored);
            EXPECT_FALSE(UserData::current->isDifferentDayFromLastSession);
            EXPECT_EQ(UserData::current->session, 1);
        }
}

TEST_F(UserDataTest, SecondLoadWithoutForcingDoesNothing) {
    ASSERT_TRUE(UserData::Load(false));
    UserData* first = UserData::current.get();
    first->level = 4;
    EXPECT_FALSE(UserData::Load(false));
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
    EXPECT_EQ(UserData::current->session, 2);
}

TEST_F(UserDataTest, SaveBeforeAnyLoadWritesNothing) {
    UserData::Save();
    EXPECT_FALSE(PreferenceStore::HasKey("user_data"));
    UserData::current = std::make_unique<UserData>();
    UserData::Save();
    EXPECT_FALSE(PreferenceStore::HasKey("user_data")) << "a record that was never loaded is not saved";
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
    u.adsData.AddRewardedAdsCount("\xc3\xa9t\xc3\xa9", 4);
    UserData::Save();
    ASSERT_TRUE(UserData::Load(true));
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

TEST_F(UserDataTest, UnreadableStoredTextIsKeptAsideAndANewRecordStarts) {
    const char* texts[] = {"{", "not json", "[]", "null", "42", "\"Me\"", "{\"level\":2,}"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        UserData::Unload();
        PreferenceStore::DeleteAll();
        PreferenceStore::SetString("user_data", text);
        LogCapture log;
        ASSERT_TRUE(UserData::Load(false));
        EXPECT_EQ(UserData::current->level, 1);
        EXPECT_EQ(UserData::current->session, 1);
        EXPECT_EQ(UserData::current->dayActive, 1);
        EXPECT_EQ(PreferenceStore::GetString("user_data_unreadable"), text);
        EXPECT_EQ(log.Count("user_data_unreadable"), 1);
        UserData::Save();
        EXPECT_EQ(PreferenceStore::GetString("user_data_unreadable"), text);
        ASSERT_NE(UserData::FromJson(PreferenceStore::GetString("user_data")), nullptr);
    }
}

TEST_F(UserDataTest, MissingOrMistypedKeysTakeNewRecordDefaults) {
    struct Case {
        const char* text;
        int level, dayActive, session;
        bool rated;
        const char* name;
    };
    const Case cases[] = {
        {R"({})", 1, 1, 1, false, "Me"},
        {R"({"level":7})", 7, 1, 1, false, "Me"},
        {R"({"level":7,"session":4,"rated":true,"name":"Ann"})", 7, 1, 5, true, "Ann"},
        {R"({"level":"7","rated":1,"name":5,"dayActive":2.5,"session":null,"adsData":[],"tempData":3})", 1, 1, 1,
         false, "Me"},
        {R"({"level":4294967296,"session":-2147483649})", 1, 1, 1, false, "Me"},
        {R"({"level":-3,"dayActive":2147483647,"session":2147483647})", -3, 2147483647, 2147483647, false, "Me"},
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
        EXPECT_FALSE(PreferenceStore::HasKey("user_data_unreadable"));
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(UserDataTest, PartlyBrokenAdsDataKeepsWhatReads) {
    PreferenceStore::SetString(
        "user_data",
        R"({"adsData":{"interstitialImpression":3,"removedAds":"yes",)"
        R"("rewardedAdCounters":[{"id":"a","count":2},5,{"count":1},{"id":"b","count":"x"}]},"coins":10})");
    ASSERT_TRUE(UserData::Load(false));
    const AdsData& a = UserData::current->adsData;
    EXPECT_EQ(a.interstitialImpression, 3);
    EXPECT_FALSE(a.removedAds);
    ASSERT_EQ(a.rewardedAdCounters.size(), 3u);
    EXPECT_EQ(a.rewardedAdCounters[0].id, "a");
    EXPECT_EQ(a.rewardedAdCounters[0].count, 2);
    EXPECT_EQ(a.rewardedAdCounters[1].id, "");
    EXPECT_EQ(a.rewardedAdCounters[1].count, 1);
    EXPECT_EQ(a.rewardedAdCounters[2].id, "b");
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
    PreferenceStore::UseFile(path);
    ASSERT_TRUE(UserData::Load(true));
    EXPECT_EQ(UserData::current->level, 6);
    EXPECT_EQ(UserData::current->session, 2);
}

TEST(RewardedCounters, OperationsFollowExactIdentifiers) {
    AdsData a;
    EXPECT_EQ(a.GetRewardedAdsCount("coins"), 0);
    a.RemoveRewardedAdsCount("coins");
    EXPECT_TRUE(a.rewardedAdCounters.empty());
    a.AddRewardedAdsCount("coins", 2);
    a.AddRewardedAdsCount("Coins", 5);
    a.AddRewardedAdsCount("coins", 3);
    ASSERT_EQ(a.rewardedAdCounters.size(), 2u);
    EXPECT_EQ(a.GetRewardedAdsCount("coins"), 5);
    EXPECT_EQ(a.GetRewardedAdsCount("Coins"), 5);
    EXPECT_EQ(a.GetRewardedAdsCount("COINS"), 0);
    a.RemoveRewardedAdsCount("COINS");
    EXPECT_EQ(a.rewardedAdCounters.size(), 2u);
    a.RemoveRewardedAdsCount("coins");
    ASSERT_EQ(a.rewardedAdCounters.size(), 1u);
    EXPECT_EQ(a.rewardedAdCounters[0].id, "Coins");
    a.AddRewardedAdsCount("Coins", 2147483647);
    EXPECT_EQ(a.GetRewardedAdsCount("Coins"), 2147483647) << "counts stop at the largest value instead of wrapping";
}

TEST(RewardedCounters, DuplicateIdentifiersActOnTheFirstOnly) {
    AdsData a;
    a.rewardedAdCounters = {{"x", 1}, {"x", 10}};
    EXPECT_EQ(a.GetRewardedAdsCount("x"), 1);
    a.AddRewardedAdsCount("x", 1);
    EXPECT_EQ(a.rewardedAdCounters[0].count, 2);
    EXPECT_EQ(a.rewardedAdCounters[1].count, 10);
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
        {Utc(2024, 3, 5, 4, 7, 9), "03/05/2024 04:07:09"},
        {Utc(1970, 1, 1, 0, 0, 0), "01/01/1970 00:00:00"},
        {Utc(2000, 2, 29, 23, 59, 59), "02/29/2000 23:59:59"},
        {Utc(1969, 12, 31, 23, 0, 0), "12/31/1969 23:00:00"},
        {Utc(2099, 12, 31, 12, 30, 0), "12/31/2099 12:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UserData::FormatDateTime(c.t + std::chrono::milliseconds(999)), c.text) << "fractions are cut";
        Clock::time_point back;
        ASSERT_TRUE(UserData::ParseDateTime(c.text, back));
        EXPECT_EQ(back, c.t);
    }
    Clock::time_point t;
    ASSERT_TRUE(UserData::ParseDateTime("3/5/2024 4:07:09", t)) << "short month, day and hour read too";
    EXPECT_EQ(t, Utc(2024, 3, 5, 4, 7, 9));
}

TEST(RecordCipher, EncryptAndDecryptReturnTheirInput) {
    const std::string text = R"({"level":3})";
    EXPECT_EQ(UserData::EncryptData(text, "key"), text);
    EXPECT_EQ(UserData::DecryptData(text, "key"), text);
}

} // namespace
