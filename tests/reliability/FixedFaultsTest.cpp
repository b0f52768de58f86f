// Faults the fuzz targets found, pinned down as behaviour.
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/level/LevelTemplateReader.h"
#include "player/UserData.h"
#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace {

struct DateCase {
    const char* text;
    bool readable;
};

class SaveStampRange : public ::testing::TestWithParam<DateCase> {};

// The clock holds nanoseconds since 1970 in 64 bits (about 1677..2262): a
// stamp outside that range used to overflow while being read.
TEST_P(SaveStampRange, StampsTheClockCannotHoldAreUnreadableNotUndefined) {
    std::chrono::system_clock::time_point t{};
    EXPECT_EQ(UserData::ParseDateTime(GetParam().text, t), GetParam().readable);
    if (GetParam().readable) {
        std::chrono::system_clock::time_point back{};
        ASSERT_TRUE(UserData::ParseDateTime(UserData::FormatDateTime(t), back));
        EXPECT_EQ(back, t);
    }
}

INSTANTIATE_TEST_SUITE_P(Years, SaveStampRange,
                         ::testing::Values(DateCase{"2/29/3024 23:59:59", false},
                                           DateCase{"12/31/9999 23:59:59", false}, DateCase{"1/1/0001 00:00:00", false},
                                           DateCase{"4/11/2262 23:47:16", true}, DateCase{"4/11/2262 23:47:17", false},
                                           DateCase{"9/21/1677 00:12:44", true}, DateCase{"9/21/1677 00:12:43", false},
                                           DateCase{"12/23/2024 03:02:00", true}));

// A record stamped far in the future loads as one whose stamp is unknown: the
// player keeps the level and the day count is not advanced by the bad stamp.
TEST(SaveStampRange, RecordWithAFarFutureStampStillLoads) {
    eng::LogCapture quiet;
    eng::PreferenceStore::UseMemory();
    eng::PreferenceStore::DeleteAll();
    eng::PreferenceStore::SetString(UserData::kStoreKey,
                                    R"({"level":12,"dayActive":4,"session":9,"lastActiveTime":"2/29/3024 23:59:59"})");
    UserData::Unload();
    ASSERT_TRUE(UserData::Load(false));
    ASSERT_TRUE(UserData::current);
    EXPECT_EQ(UserData::current->level, 12);
    EXPECT_EQ(UserData::current->dayActive, 4);
    EXPECT_EQ(UserData::current->session, 10);
    EXPECT_FALSE(UserData::current->isDifferentDayFromLastSession);
    UserData::Unload();
    eng::PreferenceStore::DeleteAll();
}

struct NumberCase {
    const char* name;
    const char* number;
};

class LevelNumbers : public ::testing::TestWithParam<NumberCase> {};

// A number beyond a double's range used to escape the reader as an exception
// (and end the program); it is a fault of the file like any other.
TEST_P(LevelNumbers, NumberBeyondADoubleIsAFaultOfTheFile) {
    const std::string text =
        std::string(R"({"format": 1, "objects": [{"name": "a", "position": [)") + GetParam().number + R"(, 0]}]})";
    LevelTemplateReader::Result r;
    ASSERT_NO_THROW(r = LevelTemplateReader::ReadText(text, "big.json", "."));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.level);
    EXPECT_EQ(r.error.rfind("big.json: not valid JSON", 0), 0u) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Overflow, LevelNumbers,
                         ::testing::Values(NumberCase{"huge", "1e400"}, NumberCase{"negative", "-1e40016"},
                                           NumberCase{"long_mantissa", "1797693134862315708145274237317043567981e300"}),
                         [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

} // namespace
