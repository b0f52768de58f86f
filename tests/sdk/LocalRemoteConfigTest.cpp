/*
 * Tests a config service that answers from a JSON file as if it were a remote one, plus the typed
 * reads of a single config value. The fixture supplies the file, a pinned wall clock and an
 * engine, whose frames make a fetch complete after its latency. Values pass through two steps: a
 * fetch brings them in, then Activate puts them in force over the defaults. The tests follow that
 * path through success, failure, caching, overlap, cancelling and the service's destruction.
 */
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/LocalRemoteConfig.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace sdk;
using namespace std::chrono_literals;

class LocalRemoteConfigTest : public ::testing::Test {
protected:
    // Holds one value of each scalar kind. The bar in "x|y" checks that a separator-like character
    // survives inside a string.
    void SetUp() override { folder.Write("values.json", R"({"count": 45, "rate": 0.02, "name": "x|y", "on": true})"); }

    // Options for a service on the fixture's file with half a second of latency. The online lambda
    // reads the fixture's flag when it is called, so a test can switch the network off without
    // rebuilding the options.
    LocalRemoteConfig::Options Opts() {
        LocalRemoteConfig::Options o;
        o.file = folder.File("values.json");
        o.fetchLatency = 0.5;
        o.online = [this] { return online; };
        return o;
    }

    // Fetches and steps frames until the completion; nullopt when it never came.
    std::optional<FetchResult> FetchAndWait(LocalRemoteConfig& rc, double expiry = 0.0) {
        // The callback writes to this local by reference. 100 frames of 0.1 s give a fetch 10 s of
        // engine time against its 0.5 s latency, and the loop ends early once the result is in.
        std::optional<FetchResult> got;
        rc.Fetch(expiry, [&](const FetchResult& r) { got = r; });
        for (int i = 0; i < 100 && !got; ++i) engine.Frame(0.1f);
        return got;
    }

    sdktest::TempFolder folder;
    sdktest::FixedWallClock clock{sdktest::kMay1Noon};
    eng::Engine engine;
    bool online = true;
};

TEST_F(LocalRemoteConfigTest, SuccessfulFetchServesTheFileAfterActivation) {
    LocalRemoteConfig rc(Opts());
    rc.SetDefaults({{"count", int64_t{30}}, {"rate", 0.01}, {"other", std::string("kept")}});
    EXPECT_EQ(rc.GetValue("count").LongValue(), 30);

    std::optional<FetchResult> got;
    rc.Fetch(0.0, [&](const FetchResult& r) { got = r; });
    // The status turns to Pending inside Fetch itself, before a frame has run.
    EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Pending);
    // Four frames make 0.4 s, short of the 0.5 s latency; the fifth frame below reaches it.
    for (int i = 0; i < 4; ++i) engine.Frame(0.1f);
    EXPECT_FALSE(got) << "arrived before its latency";
    engine.Frame(0.1f);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->isCanceled);
    EXPECT_FALSE(got->isFaulted);
    EXPECT_TRUE(got->isCompleted);
    const ConfigInfo info = rc.Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Success);
    // The clock is pinned, so frames do not move it and the fetch time can be compared exactly.
    EXPECT_EQ(info.fetchTime, clock.now);

    EXPECT_EQ(rc.GetValue("count").LongValue(), 30) << "fetched values wait for activation";
    // The first call applies the fetched values and returns true. The second finds the same fetch
    // already applied and returns false.
    EXPECT_TRUE(rc.Activate());
    EXPECT_FALSE(rc.Activate()) << "nothing new to activate";
    EXPECT_EQ(rc.GetValue("count").LongValue(), 45);
    EXPECT_EQ(rc.GetValue("count").GetSource(), ConfigValue::Source::Remote);
    EXPECT_DOUBLE_EQ(rc.GetValue("rate").DoubleValue(), 0.02);
    EXPECT_EQ(rc.GetValue("name").StringValue(), "x|y");
    EXPECT_TRUE(rc.GetValue("on").BooleanValue());
    // Activation works key by key: "other" is not in the file, so its default still shows.
    // "absent" is in neither place and reads as a static zero.
    EXPECT_EQ(rc.GetValue("other").StringValue(), "kept");
    EXPECT_EQ(rc.GetValue("other").GetSource(), ConfigValue::Source::Default);
    EXPECT_EQ(rc.GetValue("absent").GetSource(), ConfigValue::Source::Static);
    EXPECT_EQ(rc.GetValue("absent").LongValue(), 0);
}

// One way for a fetch to fail: the file and flags that cause it, and the reason and log text it
// must leave behind.
struct FailureCase {
    const char* name;
    const char* fileText; // nullptr: no file
    bool online;
    bool throttled;
    FetchFailureReason reason;
    const char* logFragment; // "" for none expected
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Takes the fixture's folder, clock, engine and helpers, and adds the failure row as the test
// parameter.
class LocalRemoteConfigFailure : public LocalRemoteConfigTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LocalRemoteConfigFailure, FaultsWithItsReasonAndKeepsTheDefaults) {
    const FailureCase& c = GetParam();
    LocalRemoteConfig::Options o = Opts();
    // A name other than values.json is needed because SetUp has already written that one; with it,
    // the row without text really has no file.
    o.file = folder.File("case.json");
    if (c.fileText) folder.Write("case.json", c.fileText);
    o.throttled = c.throttled;
    o.throttleSeconds = 120.0;
    online = c.online;
    LocalRemoteConfig rc(o);
    rc.SetDefaults({{"count", int64_t{30}}});
    // Capturing starts before the fetch so that the line logged on failure is caught.
    eng::LogCapture log;
    std::optional<FetchResult> got = FetchAndWait(rc);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isFaulted);
    EXPECT_FALSE(got->isCanceled);
    const ConfigInfo info = rc.Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, c.reason);
    if (c.reason == FetchFailureReason::Throttled) {
        // The clock stands at noon throughout, so a 120 s throttle must end at exactly 12:02:00.
        EXPECT_EQ(info.throttledEndTime, clock.now + 120s);
    }
    // A failed fetch leaves nothing to activate, and the default of 30 stays in force.
    EXPECT_FALSE(rc.Activate());
    EXPECT_EQ(rc.GetValue("count").LongValue(), 30);
    // An empty fragment skips the log check, as for the throttled row. The file's name is required
    // just in the rows where the file is at fault, not when the network is off.
    if (*c.logFragment) {
        EXPECT_TRUE(log.Contains(c.logFragment)) << (log.Lines().empty() ? "" : log.Lines().front());
        if (c.online && !c.throttled) {
            EXPECT_TRUE(log.Contains(o.file)) << "the log line names the file";
        }
    }
}

// The offline and throttled rows use a valid "{}" file, so their failure can come only from the
// flag. The last argument turns each row's name into the test's suffix, which GoogleTest needs to
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalRemoteConfigFailure,
    ::testing::Values(
        FailureCase{"MissingFile", nullptr, true, false, FetchFailureReason::Error, "cannot read"},
        FailureCase{"NotJson", "{\"count\": ", true, false, FetchFailureReason::Error, "is not valid JSON"},
        FailureCase{"NotAnObject", "[1, 2]", true, false, FetchFailureReason::Error, "must hold a JSON object"},
        FailureCase{"Offline", "{}", false, false, FetchFailureReason::Error, "no network"},
        FailureCase{"Throttled", "{}", true, true, FetchFailureReason::Throttled, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalRemoteConfigTest, NonScalarValuesAreLeftOutWithAWarning) {
    // Replaces the file from SetUp. The list, the object and the null each cost one warning, which
    // makes the 3 counted below, while the string "1" is kept and reads as the number 1.
    folder.Write("values.json", R"({"list": [1], "obj": {}, "nothing": null, "ok": "1"})");
    LocalRemoteConfig rc(Opts());
    eng::LogCapture log;
    ASSERT_TRUE(FetchAndWait(rc));
    ASSERT_TRUE(rc.Activate());
    EXPECT_EQ(log.Count("is not a string, number or boolean"), 3);
    EXPECT_EQ(rc.GetValue("list").GetSource(), ConfigValue::Source::Static);
    EXPECT_EQ(rc.GetValue("ok").LongValue(), 1);
}

TEST_F(LocalRemoteConfigTest, CacheExpiryServesTheLastFetchWithoutReadingTheFile) {
    LocalRemoteConfig rc(Opts());
    ASSERT_TRUE(FetchAndWait(rc));
    ASSERT_TRUE(rc.Activate());
    // The file now says 99, so a fetch that read it would show. The clock moves just 10 s, inside
    // the 60 s expiry, and the answer must therefore come from the earlier fetch.
    folder.Write("values.json", R"({"count": 99})");
    clock.Advance(10s);
    ASSERT_TRUE(FetchAndWait(rc, 60.0));
    EXPECT_FALSE(rc.Activate()) << "a cached answer brings nothing new";
    EXPECT_EQ(rc.GetValue("count").LongValue(), 45);
    ASSERT_TRUE(FetchAndWait(rc, 0.0)) << "expiry zero always asks";
    ASSERT_TRUE(rc.Activate());
    EXPECT_EQ(rc.GetValue("count").LongValue(), 99);
}

TEST_F(LocalRemoteConfigTest, EarlierFetchSeesPendingWhileALaterOneIsInFlight) {
    LocalRemoteConfig rc(Opts());
    std::vector<LastFetchStatus> seen;
    rc.Fetch(0.0, [&](const FetchResult&) { seen.push_back(rc.Info().lastFetchStatus); });
    // The first fetch is due at 0.5 s; the second starts at 0.25 s and is due at 0.75 s. When the
    // first completes the second is still under way, so it sees Pending, and the second then sees
    // Success.
    engine.Frame(0.25f);
    rc.Fetch(0.0, [&](const FetchResult&) { seen.push_back(rc.Info().lastFetchStatus); });
    for (int i = 0; i < 10; ++i) engine.Frame(0.1f);
    EXPECT_EQ(seen, (std::vector<LastFetchStatus>{LastFetchStatus::Pending, LastFetchStatus::Success}));
}

TEST_F(LocalRemoteConfigTest, CancelledFetchEndsOnTheNextFrameOnce) {
    LocalRemoteConfig rc(Opts());
    int calls = 0;
    FetchResult last;
    rc.Fetch(0.0, [&](const FetchResult& r) {
        ++calls;
        last = r;
    });
    rc.CancelPendingFetches();
    EXPECT_EQ(calls, 0) << "never inside the cancelling call";
    // A frame of 0.01 s is far below the 0.5 s latency, so this call can come only from the
    // cancellation. The ten frames further down run past the time the original answer was due.
    engine.Frame(0.01f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(last.isCanceled);
    for (int i = 0; i < 10; ++i) engine.Frame(0.1f);
    EXPECT_EQ(calls, 1) << "the original delivery must not answer again";
    EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Failure);
}

TEST_F(LocalRemoteConfigTest, CompletionAfterTheServiceIsGoneIsDropped) {
    bool called = false;
    {
        LocalRemoteConfig rc(Opts());
        rc.Fetch(0.0, [&](const FetchResult&) { called = true; });
    }
    // The engine outlives the service, so the time of the completion still passes; the callback
    // must stay silent all the same.
    for (int i = 0; i < 10; ++i) engine.Frame(0.1f);
    EXPECT_FALSE(called);
}

TEST_F(LocalRemoteConfigTest, DefaultsAreKeptAsTextThatReadsBack) {
    LocalRemoteConfig rc(Opts());
    // 0.01f widened to double is not 0.01. Its text must carry enough digits for the value to
    // narrow back to the same float.
    rc.SetDefaults({{"i", int64_t{-7}}, {"f", static_cast<double>(0.01f)}, {"s", std::string("3|8|15")}, {"b", true}});
    EXPECT_EQ(rc.GetValue("i").LongValue(), -7);
    EXPECT_EQ(static_cast<float>(rc.GetValue("f").DoubleValue()), 0.01f);
    EXPECT_EQ(rc.GetValue("s").StringValue(), "3|8|15");
    EXPECT_TRUE(rc.GetValue("b").BooleanValue());
}

// Text reads as a number only if the whole of it is one, spaces around it aside: "12abc" gives 0,
// not 12. "4294967341" is 2^32 + 45 and would come out as 45 if cut to 32 bits. INT64_MAX has no
// exact double, so its long value must not be taken by way of one. Not-a-number and overflowing
// text read as 0.
TEST(ConfigValue, TypedReadsOfText) {
    struct {
        const char* text;
        int64_t asLong;
        double asDouble;
    } cases[] = {
        {"45", 45, 45.0},
        {" -12 ", -12, -12.0},
        {"+3", 3, 3.0},
        {"45.0", 45, 45.0},
        {"4.5e1", 45, 45.0},
        {"4294967341", 4294967341LL, 4294967341.0},
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
        {"0.02", 0, 0.02},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"12abc", 0, 0.0},
        {"nan", 0, 0.0},
        {"1e999", 0, 0.0},
    };
    for (const auto& c : cases) {
        const ConfigValue v(c.text, ConfigValue::Source::Remote);
        EXPECT_EQ(v.LongValue(), c.asLong) << c.text;
        EXPECT_DOUBLE_EQ(v.DoubleValue(), c.asDouble) << c.text;
        // The string read returns the text untouched, including the spaces of " -12 ".
        EXPECT_EQ(v.StringValue(), c.text);
    }
}

} // namespace
