/*
 * Drives RemoteConfigControl through its fetch cycle and checks the log lines, the static values,
 * the parsed rate levels and the preference cache. Initialize hands the current statics to the
 * service as defaults and starts a fetch; when that succeeds, values in range are copied into the
 * statics, cached and parsed, and when it fails the statics stay as they were. The fetch ends in a
 * later frame, so a test calls Initialize first and then runs simulated time. As the values are
 * static, they do not belong to a single component.
 */
#include "tests/services/ServicesTestSupport.h"
#include <cmath>
#include <limits>

namespace {

using namespace servicestest;

class RemoteConfigControlTest : public ServicesTest {
protected:
    // The control's own lines from "RemoteConfig configured and ready!" on (the stand-in's are left out).
    static std::vector<std::string> ControlLines(const eng::LogCapture& log) {
        std::vector<std::string> out;
        bool started = false;
        for (const auto& l : log.Lines()) {
            started = started || l == "RemoteConfig configured and ready!";
            if (started && l.rfind("Remote config: ", 0) != 0) out.push_back(l);
        }
        return out;
    }

    // Hooks the counter into the live component. Every caller has run StartServices before, and
    // the hook must be set before Initialize so that the first completion is counted.
    RemoteConfigControl* Control() {
        RemoteConfigControl* c = RemoteConfigControl::Instance();
        c->OnFetchDone = [this] { ++fetchDone; };
        return c;
    }

    int fetchDone = 0;
};

// How a fetch is made to end: NoFile, Offline, Throttled and Cancelled each spoil one condition,
// and File leaves them all in place.
enum class Setup { File, NoFile, Offline, Throttled, Cancelled };

struct OutcomeCase {
    const char* name;
    Setup setup;
    std::vector<std::string> lines;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class RemoteConfigOutcome : public RemoteConfigControlTest, public ::testing::WithParamInterface<OutcomeCase> {};

// One run per setup. Whatever the outcome, the first two lines are the same and OnFetchDone fires
// once; only File changes the statics, fills rateLevels and writes the cache.
TEST_P(RemoteConfigOutcome, LogsTheOutcomeAndTheStatusAndAlwaysReportsDone) {
    const OutcomeCase& c = GetParam();
    if (c.setup != Setup::NoFile)
        folder.Write("remote_config.json", R"({"interstitialAds_Interval": 45, "taichi_Threshold": 0.02,
                                              "levelRateData": "5|10", "minLevelShowForceAds": 4})");
    // The wait below is set in all cases but counts only with this flag on: 12:00:00 plus 3600 s
    // gives the 13:00:00 of the expected line.
    settings.remoteConfig.throttled = c.setup == Setup::Throttled;
    settings.remoteConfig.throttleSeconds = 3600.0;
    if (c.setup == Setup::Offline) settings.reachability = sdk::ReachabilitySource::NotReachable;
    StartServices();
    eng::LogCapture log;
    RemoteConfigControl* control = Control();
    control->Initialize();
    // Must come between Initialize and the first frame, while the fetch is still pending. The
    // reference cast throws if the service is not the local one.
    if (c.setup == Setup::Cancelled)
        dynamic_cast<sdk::LocalRemoteConfig&>(sdk::Services::RemoteConfig()).CancelPendingFetches();
    RunSeconds(1.0);

    std::vector<std::string> expected{"RemoteConfig configured and ready!", "Fetching data..."};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(ControlLines(log), expected);
    EXPECT_EQ(fetchDone, 1);
    const bool success = c.setup == Setup::File;
    EXPECT_EQ(control->isDataFetched, success);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, success ? 45 : 30);
    EXPECT_EQ(RemoteConfigControl::minLevelShowForceAds, success ? 4 : 2);
    EXPECT_FLOAT_EQ(RemoteConfigControl::taichi_Threshold, success ? 0.02f : 0.01f);
    // Empty on failure, not {3, 8, 15}: a failed fetch does not parse even the default text.
    const std::vector<int32_t> levels = success ? std::vector<int32_t>{5, 10} : std::vector<int32_t>{};
    EXPECT_EQ(RemoteConfigControl::rateLevels, levels);
    // A failed fetch must not leave a cached value that a later start would take for a remote one.
    EXPECT_EQ(eng::PreferenceStore::HasKey("interstitialAds_Interval"), success);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RemoteConfigOutcome,
    ::testing::Values(
        OutcomeCase{
            "Success",
            Setup::File,
            {"Fetch completed successfully!", "Remote data loaded and ready (last fetch time 2024-05-01 12:00:00)."}},
        OutcomeCase{"MissingFile", Setup::NoFile, {"Fetch encountered an error.", "Fetch failed for unknown reason"}},
        OutcomeCase{"NoNetwork", Setup::Offline, {"Fetch encountered an error.", "Fetch failed for unknown reason"}},
        OutcomeCase{"Throttled",
                    Setup::Throttled,
                    {"Fetch encountered an error.", "Fetch throttled until 2024-05-01 13:00:00"}},
        OutcomeCase{"Cancelled", Setup::Cancelled, {"Fetch canceled.", "Fetch failed for unknown reason"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigControlTest, FetchEndingWhileAnotherIsInFlightReportsPending) {
    folder.Write("remote_config.json", R"({"interstitialAds_Interval": 45})");
    StartServices();
    eng::LogCapture log;
    RemoteConfigControl* control = Control();
    control->Initialize();
    // Two frames are few enough to leave the first fetch in flight when the second one starts.
    Step(2);
    control->FetchDataAsync();
    RunSeconds(1.0);
    // The first completion finds the second fetch running, so it reports pending instead of
    // loading; the second one loads. Both print the completed line and both count in fetchDone.
    EXPECT_EQ(ControlLines(log),
              (std::vector<std::string>{"RemoteConfig configured and ready!", "Fetching data...", "Fetching data...",
                                        "Fetch completed successfully!", "Latest Fetch call still pending.",
                                        "Fetch completed successfully!",
                                        "Remote data loaded and ready (last fetch time 2024-05-01 12:00:00)."}));
    EXPECT_EQ(fetchDone, 2);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 45);
}

TEST_F(RemoteConfigControlTest, SuccessfulFetchIsCachedUnderTheFourKeys) {
    folder.Write("remote_config.json", R"({"interstitialAds_Interval": 45, "taichi_Threshold": 0.02,
                                          "levelRateData": "5|10", "minLevelShowForceAds": 4})");
    StartServices();
    Control()->Initialize();
    RunSeconds(1.0);
    EXPECT_EQ(eng::PreferenceStore::GetInt("interstitialAds_Interval"), 45);
    EXPECT_FLOAT_EQ(eng::PreferenceStore::GetFloat("taichi_Threshold"), 0.02f);
    // The raw text is cached, not the parsed levels, so a later start has to parse it again.
    EXPECT_EQ(eng::PreferenceStore::GetString("levelRateData"), "5|10");
    EXPECT_EQ(eng::PreferenceStore::GetInt("minLevelShowForceAds"), 4);
}

TEST_F(RemoteConfigControlTest, ResetToDefaultsPutsBackEveryValueOfTheDefaultsStruct) {
    RemoteConfigControl::interstitialAds_Interval = 99;
    RemoteConfigControl::minLevelShowForceAds = 7;
    RemoteConfigControl::taichi_Threshold = 0.5f;
    RemoteConfigControl::levelRateData = "1|2";
    // Fills rateLevels with {1, 2}, so that the reset can be seen to clear the list and not to
    // parse the default text into it.
    RemoteConfigControl::ParseData();
    ASSERT_FALSE(RemoteConfigControl::rateLevels.empty());
    RemoteConfigControl::ResetToDefaults();
    // The statics are compared with a fresh struct and that struct with literals, so a changed
    // default must be changed here too.
    const RemoteValues d;
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, d.interstitialAds_Interval);
    EXPECT_EQ(RemoteConfigControl::minLevelShowForceAds, d.minLevelShowForceAds);
    EXPECT_EQ(RemoteConfigControl::taichi_Threshold, d.taichi_Threshold);
    EXPECT_EQ(RemoteConfigControl::levelRateData, d.levelRateData);
    EXPECT_TRUE(RemoteConfigControl::rateLevels.empty());
    // What a fresh install plays with.
    EXPECT_EQ(d.interstitialAds_Interval, 30);
    EXPECT_EQ(d.minLevelShowForceAds, 2);
    EXPECT_EQ(d.taichi_Threshold, 0.01f);
    EXPECT_EQ(d.levelRateData, "3|8|15");
}

TEST_F(RemoteConfigControlTest, DefaultsAreRegisteredFromTheStatics) {
    // Set before Initialize, which reads the statics at that moment; a constant table of defaults
    // would give 30 and 3|8|15 here.
    RemoteConfigControl::interstitialAds_Interval = 12;
    RemoteConfigControl::levelRateData = "4|9";
    StartServices();
    Control()->Initialize();
    // No frame has run since Initialize, so these are the registered defaults and not fetched
    // values.
    const sdk::RemoteConfigService& rc = sdk::Services::RemoteConfig();
    EXPECT_EQ(rc.GetValue("interstitialAds_Interval").LongValue(), 12);
    EXPECT_FLOAT_EQ(static_cast<float>(rc.GetValue("taichi_Threshold").DoubleValue()), 0.01f);
    EXPECT_EQ(rc.GetValue("levelRateData").StringValue(), "4|9");
    EXPECT_EQ(rc.GetValue("minLevelShowForceAds").LongValue(), 2);
}

struct ReflectCase {
    const char* name;
    const char* file;
    int32_t interval;
    float threshold;
    const char* rateData;
    int32_t minLevel;
    std::vector<std::string> refused = {}; // the lines naming what was not taken
};

void PrintTo(const ReflectCase& c, std::ostream* os) { *os << c.name; }

class RemoteConfigReflect : public RemoteConfigControlTest, public ::testing::WithParamInterface<ReflectCase> {};

TEST_P(RemoteConfigReflect, CopiesRemoteValuesInRangeAndKeepsTheRest) {
    const ReflectCase& c = GetParam();
    folder.Write("remote_config.json", c.file);
    StartServices();
    eng::LogCapture log;
    Control()->Initialize();
    RunSeconds(1.0);
    // Refused values do not make the fetch a failure: it still counts as done, and each key is
    // judged alone.
    ASSERT_TRUE(RemoteConfigControl::Instance()->isDataFetched);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, c.interval);
    EXPECT_FLOAT_EQ(RemoteConfigControl::taichi_Threshold, c.threshold);
    EXPECT_EQ(RemoteConfigControl::levelRateData, c.rateData);
    EXPECT_EQ(RemoteConfigControl::minLevelShowForceAds, c.minLevel);
    // The lines come in the order interval, threshold, minimum level, which differs from the order
    // in the file in NotANumber.
    std::vector<std::string> refused;
    for (const std::string& line : log.Lines())
        if (line.rfind("RemoteConfig: \"", 0) == 0) refused.push_back(line);
    // The expected list is empty for cases that name no line, so they fail if a value is refused
    // unexpectedly.
    EXPECT_EQ(refused, c.refused);
    // What was taken is what the next start finds cached.
    EXPECT_EQ(eng::PreferenceStore::GetInt("interstitialAds_Interval"), c.interval);
    EXPECT_FLOAT_EQ(eng::PreferenceStore::GetFloat("taichi_Threshold"), c.threshold);
}

// Ranges differ per key: the minimum level may be -1, the interval may not be negative, and a
// threshold of 0 passes. Whole numbers may be written as text or decimals ("4.5e1" gives 45), but
// 2.5 is refused, not rounded. 4294967341 is 2^32 + 45, so cutting it to 32 bits would give a
// believable 45; it is refused and 30 stays. 1e30 fits a float, whose limit is about 3.4e38, and
// 1e300 does not. The rate data is copied without a check, even " 4 |x".
INSTANTIATE_TEST_SUITE_P(
    Values, RemoteConfigReflect,
    ::testing::Values(
        ReflectCase{"MissingKeysKeepDefaults", "{}", 30, 0.01f, "3|8|15", 2},
        ReflectCase{"InRange", R"({"interstitialAds_Interval": 45, "minLevelShowForceAds": -1, "taichi_Threshold": 0})",
                    45, 0.0f, "3|8|15", -1},
        ReflectCase{"WholeDecimals", R"({"interstitialAds_Interval": "4.5e1", "minLevelShowForceAds": 7.0})", 45, 0.01f,
                    "3|8|15", 7},
        ReflectCase{
            "Beyond32BitsIsNotWrapped",
            R"({"interstitialAds_Interval": 4294967341, "minLevelShowForceAds": 2147483648})",
            30,
            0.01f,
            "3|8|15",
            2,
            {R"(RemoteConfig: "interstitialAds_Interval" holds "4294967341", outside 0..2147483647; keeping 30)",
             R"(RemoteConfig: "minLevelShowForceAds" holds "2147483648", outside -2147483648..2147483647; keeping 2)"}},
        ReflectCase{"NegativeInterval",
                    R"({"interstitialAds_Interval": -5})",
                    30,
                    0.01f,
                    "3|8|15",
                    2,
                    {R"(RemoteConfig: "interstitialAds_Interval" holds "-5", outside 0..2147483647; keeping 30)"}},
        ReflectCase{"NumbersAsText", R"({"minLevelShowForceAds": "12", "taichi_Threshold": "0.5"})", 30, 0.5f, "3|8|15",
                    12},
        ReflectCase{"LargeThresholdWithinAFloat", R"({"taichi_Threshold": 1e30})", 30, 1e30f, "3|8|15", 2},
        ReflectCase{"ThresholdBeyondAFloat",
                    R"({"taichi_Threshold": 1e300})",
                    30,
                    0.01f,
                    "3|8|15",
                    2,
                    {R"(RemoteConfig: "taichi_Threshold" holds "1e+300", negative or beyond a float; keeping 0.01)"}},
        ReflectCase{"NegativeThreshold",
                    R"({"taichi_Threshold": -1e300})",
                    30,
                    0.01f,
                    "3|8|15",
                    2,
                    {R"(RemoteConfig: "taichi_Threshold" holds "-1e+300", negative or beyond a float; keeping 0.01)"}},
        ReflectCase{"NotANumber",
                    R"({"taichi_Threshold": "NaN", "interstitialAds_Interval": "soon", "minLevelShowForceAds": true})",
                    30,
                    0.01f,
                    "3|8|15",
                    2,
                    {R"(RemoteConfig: "interstitialAds_Interval" holds "soon", not a whole number; keeping 30)",
                     R"(RemoteConfig: "taichi_Threshold" holds "NaN", not a number; keeping 0.01)",
                     R"(RemoteConfig: "minLevelShowForceAds" holds "true", not a whole number; keeping 2)"}},
        ReflectCase{"FractionIsNoWholeNumber",
                    R"({"interstitialAds_Interval": 2.5})",
                    30,
                    0.01f,
                    "3|8|15",
                    2,
                    {R"(RemoteConfig: "interstitialAds_Interval" holds "2.5", not a whole number; keeping 30)"}},
        ReflectCase{"RateDataTakenAsIs", R"({"levelRateData": " 4 |x"})", 30, 0.01f, " 4 |x", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A text is taken whole or not at all: one bad piece, as in "5|x" or the empty end of "5|10|",
// gives 3, 8, 15. White space around a number and a single sign are accepted, so " 7 |\t-2\n|+0"
// gives 7, -2, 0, but a space inside ("1 2") is not. Repeats and order are kept, and 2147483648,
// one past the int32_t maximum, is refused, not wrapped.
TEST(RemoteConfigParseData, Table) {
    const struct {
        const char* text;
        std::vector<int32_t> levels;
    } cases[] = {
        {"5|10", {5, 10}},
        {"5||10", {3, 8, 15}},
        {"5|x", {3, 8, 15}},
        {"5|10|", {3, 8, 15}},
        {"", {3, 8, 15}},
        {"|5", {3, 8, 15}},
        {"3|8|15", {3, 8, 15}},
        {" 7 |\t-2\n|+0", {7, -2, 0}},
        {"4|4|0|-9", {4, 4, 0, -9}},
        {"2147483647|-2147483648", {2147483647, std::numeric_limits<int32_t>::min()}},
        {"2147483648", {3, 8, 15}},
        {"-2147483649", {3, 8, 15}},
        {"+-5", {3, 8, 15}},
        {"1 2", {3, 8, 15}},
        {"1.5", {3, 8, 15}},
        {"0x10", {3, 8, 15}},
        {"12|", {3, 8, 15}},
        {"-", {3, 8, 15}},
        {"20", {20}},
    };
    // A plain TEST has no fixture around it, so it puts the shared static back itself.
    const std::string saved = RemoteConfigControl::levelRateData;
    for (const auto& c : cases) {
        RemoteConfigControl::levelRateData = c.text;
        // The marker 99 would show up in the result if ParseData appended, or left the old list in
        // place after a bad text.
        RemoteConfigControl::rateLevels = {99};
        RemoteConfigControl::ParseData();
        EXPECT_EQ(RemoteConfigControl::rateLevels, c.levels) << '"' << c.text << '"';
    }
    RemoteConfigControl::levelRateData = saved;
    RemoteConfigControl::rateLevels.clear();
}

TEST_F(RemoteConfigControlTest, LoadCachedDataFallsBackPerKeyThenParses) {
    StartServices();
    eng::PreferenceStore::SetInt("interstitialAds_Interval", 50);
    eng::PreferenceStore::SetString("levelRateData", "6|12");
    // Set to 3, not the default 2, to show that a key missing from the cache falls back to the
    // current static value.
    RemoteConfigControl::minLevelShowForceAds = 3;
    RemoteConfigControl::Instance()->LoadCachedData();
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 50);
    EXPECT_FLOAT_EQ(RemoteConfigControl::taichi_Threshold, 0.01f);
    EXPECT_EQ(RemoteConfigControl::minLevelShowForceAds, 3);
    EXPECT_EQ(RemoteConfigControl::levelRateData, "6|12");
    EXPECT_EQ(RemoteConfigControl::rateLevels, (std::vector<int32_t>{6, 12}));
}

TEST_F(RemoteConfigControlTest, CompletionAfterTheComponentIsGoneIsDropped) {
    folder.Write("remote_config.json", R"({"interstitialAds_Interval": 45})");
    StartServices();
    RemoteConfigControl* control = Control();
    control->Initialize();
    // Destroyed while the fetch is still pending. The control pointer must not be used from here
    // on, so the checks read the statics and the fixture's counter.
    engine->DestroyImmediate(&control->gameObject());
    RunSeconds(1.0);
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, 30);
    EXPECT_EQ(fetchDone, 0);
}

} // namespace
