/*
 * Checks the services that keep their records on the local disk: LocalAnalytics and
 * LocalAttribution append one JSON object per line to files, and the tests read those lines back.
 * A fixed wall clock makes the time stamps exact. Dependency checks answer on a later engine
 * frame, so those tests pump frames until the callback runs. The stored device identifier, the
 * status names and the text forms of wall clock time are covered as well.
 */
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceStore.h"
#include "sdk/DeviceIdentifier.h"
#include "sdk/LocalAnalytics.h"
#include "sdk/LocalAttribution.h"
#include "sdk/NullAnalytics.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <optional>

namespace {

using namespace sdk;
using Json = nlohmann::ordered_json;

class LocalRecordsTest : public ::testing::Test {
protected:
    sdktest::TempFolder folder;
    sdktest::FixedWallClock clock{sdktest::kMay1Noon};
    eng::Engine engine;
};

TEST_F(LocalRecordsTest, AnalyticsWritesOneLinePerCallInOrder) {
    LocalAnalytics analytics({folder.File("user"), DependencyStatus::Available, 0.1});
    analytics.SetUserId("0123abcd");
    const AnalyticsParameter params[] = {
        AnalyticsParameter::Text("ad_unit", "u1"), AnalyticsParameter::Text("ad_format", "Banner"),
        AnalyticsParameter::Number("value", 0.004), AnalyticsParameter::Integer("count", 3)};
    analytics.LogEvent("paid_ad_impression", params);
    analytics.LogEvent("remove_ads");
    analytics.SetUserProperty("unlock_level", std::string_view("1"));
    // An absent value is recorded as a JSON null, which keeps it apart from an empty text.
    analytics.SetUserProperty("status_remove_ads", std::nullopt);

    // Read while analytics still exists, so a record must be in the file once its call has
    // returned, not only after destruction.
    const auto lines = sdktest::ReadJsonLines(folder.File("user/analytics.jsonl"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["kind"], "user_id");
    EXPECT_EQ(lines[0]["name"], "0123abcd");
    EXPECT_EQ(lines[1]["kind"], "event");
    EXPECT_EQ(lines[1]["name"], "paid_ad_impression");
    EXPECT_EQ(lines[1]["time"], "2024-05-01T12:00:00.000Z");
    const Json& p = lines[1]["parameters"];
    // ordered_json keeps keys as written. Plain nlohmann::json sorts them, which would put
    // ad_format before ad_unit.
    std::vector<std::string> keys;
    for (const auto& [k, v] : p.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ad_unit", "ad_format", "value", "count"})) << "parameter order is kept";
    EXPECT_EQ(p["ad_format"], "Banner");
    EXPECT_DOUBLE_EQ(p["value"].get<double>(), 0.004);
    // The 3 must be written as 3 and not 3.0, or it would be read back as a floating-point number.
    EXPECT_TRUE(p["count"].is_number_integer());
    EXPECT_EQ(lines[2]["name"], "remove_ads");
    EXPECT_TRUE(lines[2]["parameters"].empty());
    EXPECT_EQ(lines[3]["kind"], "user_property");
    EXPECT_EQ(lines[3]["parameters"]["value"], "1");
    EXPECT_TRUE(lines[4]["parameters"]["value"].is_null());
}

// Each temporary object is destroyed at the end of its statement, so the second one opens the file
// afresh, as a new run would, and must not truncate it.
TEST_F(LocalRecordsTest, AnalyticsAppendsToAnEarlierRunsFile) {
    { LocalAnalytics({folder.Folder()}).LogEvent("first"); }
    { LocalAnalytics({folder.Folder()}).LogEvent("second"); }
    const auto lines = sdktest::ReadJsonLines(folder.File("analytics.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["name"], "second");
}

TEST_F(LocalRecordsTest, TornLastLineDoesNotSwallowTheNextRecord) {
    // An earlier run died in the middle of its second line.
    const std::string earlier = "{\"kind\":\"event\",\"name\":\"whole\"}\n{\"kind\":\"ev";
    // Both writers start from the same damaged file: one whole line, then a fragment without a
    // line break.
    for (const std::string& name : {std::string(LocalAnalytics::kFileName), std::string(LocalAttribution::kFileName)}) {
        std::ofstream(folder.File(name), std::ios::binary) << earlier;
    }
    { LocalAnalytics({folder.Folder()}).LogEvent("next"); }
    {
        LocalAttribution attribution(folder.Folder());
        AdRevenueRecord r;
        r.source = "s";
        attribution.TrackAdRevenue(r);
    }
    for (const std::string& name : {std::string(LocalAnalytics::kFileName), std::string(LocalAttribution::kFileName)}) {
        SCOPED_TRACE(name);
        // Binary mode keeps line ends as they are on disk on every platform.
        std::ifstream in(folder.File(name), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Three lines, because a line break has to go in before the new record. Without it the
        // record would be glued to the fragment, and neither could be parsed.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "{\"kind\":\"event\",\"name\":\"whole\"}");
        EXPECT_EQ(lines[1], "{\"kind\":\"ev") << "the torn line stays as it was";
        // With exceptions turned off, parse returns a discarded value for bad input instead of
        // throwing.
        EXPECT_FALSE(nlohmann::ordered_json::parse(lines[2], nullptr, false).is_discarded()) << lines[2];
    }
    // A file that ends cleanly gets no empty line.
    { LocalAnalytics({folder.Folder()}).LogEvent("after"); }
    std::ifstream in(folder.File(LocalAnalytics::kFileName), std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file now ends in a line break after "next", so a writer that added one at every start
    // would leave a blank line here.
    EXPECT_EQ(all.find("\n\n"), std::string::npos);
}

TEST_F(LocalRecordsTest, NamesTheServiceWouldRefuseAreWarnedAboutButKept) {
    eng::LogCapture log;
    LocalAnalytics analytics({folder.Folder()});
    analytics.LogEvent("fs_forced_ads_10");
    EXPECT_TRUE(log.Lines().empty());
    analytics.LogEvent("9lives");
    analytics.LogEvent(std::string(41, 'a'));
    // One warning for the leading digit and one for the 41 letters. Neither name is dropped, so
    // the file holds three records.
    EXPECT_EQ(log.Count("would be refused"), 2);
    EXPECT_EQ(sdktest::ReadJsonLines(folder.File("analytics.jsonl")).size(), 3u);
}

TEST_F(LocalRecordsTest, UnwritableFolderIsReportedOnceAndNothingThrows) {
    // A plain file stands where the folder should be, so nothing can be created below it, whatever
    // the permissions are.
    folder.Write("blocker", "a file, not a folder");
    eng::LogCapture log;
    LocalAnalytics analytics({folder.File("blocker")});
    analytics.LogEvent("a");
    analytics.LogEvent("b");
    // Two events but one message: after the first failure, later calls stay quiet.
    EXPECT_EQ(log.Count("Cannot open"), 1);
}

struct DependencyCase {
    DependencyStatus status;
    double delay;
};

void PrintTo(const DependencyCase& c, std::ostream* os) {
    *os << DependencyStatusName(c.status) << " after " << c.delay;
}

class LocalAnalyticsDependency : public LocalRecordsTest, public ::testing::WithParamInterface<DependencyCase> {};

TEST_P(LocalAnalyticsDependency, AnswersWithTheSetStatusAfterTheSetDelay) {
    LocalAnalytics analytics({folder.Folder(), GetParam().status, GetParam().delay});
    std::optional<DependencyStatus> got;
    double at = -1.0;
    analytics.CheckAndFixDependencies([&](DependencyStatus s) {
        got = s;
        at = engine.time.realtimeSinceStartup;
    });
    EXPECT_FALSE(got) << "never inside the call";
    // At most 100 * 0.05 = 5 s of engine time, well past the longest delay of 1 s, so a lost
    // callback fails the test instead of hanging it.
    for (int i = 0; i < 100 && !got; ++i) engine.Frame(0.05f);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, GetParam().status);
    // Even a delay of 0 waits for the next frame, so the earliest expected time is 0.05 s. The
    // tolerance is one frame plus a little for rounding.
    EXPECT_NEAR(at, std::max(GetParam().delay, 0.05), 0.051);
}

INSTANTIATE_TEST_SUITE_P(Statuses, LocalAnalyticsDependency,
                         ::testing::Values(DependencyCase{DependencyStatus::Available, 0.1},
                                           DependencyCase{DependencyStatus::Available, 0.0},
                                           DependencyCase{DependencyStatus::UnavailableUpdateRequired, 1.0},
                                           DependencyCase{DependencyStatus::UnavailableOther, 0.3}));

TEST(DependencyStatusNames, RoundTrip) {
    // Relies on the statuses being numbered from 0 without gaps and UnavailableOther being the
    // last. One added after it would not be covered.
    for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i) {
        const auto s = static_cast<DependencyStatus>(i);
        DependencyStatus back = DependencyStatus::UnavailableOther;
        ASSERT_TRUE(ParseDependencyStatus(DependencyStatusName(s), back));
        EXPECT_EQ(back, s);
    }
    DependencyStatus unchanged = DependencyStatus::Available;
    // Names are matched with their case. A failed parse must leave the output alone, so a caller
    // can set a default beforehand.
    EXPECT_FALSE(ParseDependencyStatus("available", unchanged));
    EXPECT_EQ(unchanged, DependencyStatus::Available);
}

// The answer waits for a frame here too, so callers see the same order of events as with
// LocalAnalytics.
TEST_F(LocalRecordsTest, NullAnalyticsAnswersMissingOnTheNextFrame) {
    NullAnalytics analytics;
    std::optional<DependencyStatus> got;
    analytics.CheckAndFixDependencies([&](DependencyStatus s) { got = s; });
    EXPECT_FALSE(got);
    engine.Frame(0.01f);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, DependencyStatus::UnavailableMissing);
}

TEST_F(LocalRecordsTest, AttributionWritesEachRevenueRecord) {
    LocalAttribution attribution(folder.Folder());
    // The fields go by position: source, revenue, currency, network, unit, placement. Two swapped
    // texts would still compile, so the checks below read each one by its key.
    attribution.TrackAdRevenue({"test_source", 0.004, "USD", "LocalTestNetwork", "0123456789abcdef", ""});
    attribution.TrackAdRevenue({"test_source", 0.0005, "USD", "Other", "00000000000000ff", "menu"});
    const auto lines = sdktest::ReadJsonLines(folder.File("attribution.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["source"], "test_source");
    EXPECT_DOUBLE_EQ(lines[0]["revenue"].get<double>(), 0.004);
    EXPECT_EQ(lines[0]["currency"], "USD");
    EXPECT_EQ(lines[0]["network"], "LocalTestNetwork");
    EXPECT_EQ(lines[0]["unit"], "0123456789abcdef");
    // An empty placement is written as an empty text, not left out.
    EXPECT_EQ(lines[0]["placement"], "");
    EXPECT_EQ(lines[1]["placement"], "menu");
    EXPECT_EQ(lines[1]["time"], "2024-05-01T12:00:00.000Z");
}

TEST(DeviceIdentifier, MadeOnceAndKeptInTheStore) {
    // The store is shared by the whole process, so the test moves it to memory and clears it
    // before and after. A leftover identifier would otherwise be taken for a new one.
    eng::PreferenceStore::UseMemory();
    eng::PreferenceStore::DeleteAll();
    const std::string first = DeviceIdentifier::Get();
    EXPECT_TRUE(DeviceIdentifier::IsWellFormed(first)) << first;
    EXPECT_EQ(DeviceIdentifier::Get(), first);
    EXPECT_EQ(eng::PreferenceStore::GetString(DeviceIdentifier::kStoreKey), first);
    // A stored value that isn't well formed must be replaced by a new identifier, not handed out.
    eng::PreferenceStore::SetString(DeviceIdentifier::kStoreKey, "tampered");
    const std::string remade = DeviceIdentifier::Get();
    EXPECT_TRUE(DeviceIdentifier::IsWellFormed(remade));
    EXPECT_NE(remade, "tampered");
    eng::PreferenceStore::DeleteAll();
}

TEST(WallClock, TextForms) {
    // 61250 ms is 1 min 1.25 s past noon. DateTimeText cuts the fraction to 12:01:01, and IsoText
    // keeps it as .250.
    const sdk::WallClock::TimePoint t =
        sdk::WallClock::TimePoint(sdktest::kMay1Noon) + std::chrono::milliseconds(61250);
    EXPECT_EQ(sdk::WallClock::DateTimeText(t), "2024-05-01 12:01:01");
    EXPECT_EQ(sdk::WallClock::IsoText(t), "2024-05-01T12:01:01.250Z");
    EXPECT_EQ(sdk::WallClock::DateTimeText(sdk::WallClock::TimePoint{}), "1970-01-01 00:00:00");
}

} // namespace
