/*
 * Drives HttpRemoteConfig through a real CurlHttpClient against a loopback server in the same
 * process, then checks the Retry-After, URL and deployment settings parsers on their own. A fetch
 * test scripts the server's reply, calls Fetch and pumps engine frames until the completion runs.
 * Fetched values wait until Activate, and only then replace the defaults that GetValue returns.
 * Two kinds of time are in play: throttling follows the fixture's fixed wall clock and moves when
 * a test advances it, while timeouts and stalled replies run in real time.
 */
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/CurlHttpClient.h"
#include "sdk/DeploymentSettings.h"
#include "sdk/HttpRemoteConfig.h"
#include "tests/sdk/LoopbackHttpServer.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace sdk;
using namespace std::chrono_literals;
using Reply = sdktest::LoopbackHttpServer::Reply;

// 45 differs from the default of 30 that the tests set, so a read shows which source answered.
constexpr const char* kValues = R"({"interstitialAds_Interval": 45, "levelRateData": "5|10"})";

class HttpRemoteConfigTest : public ::testing::Test {
protected:
    // Config objects built from these options in one test share a cache file, so a second object
    // behaves like the next start of the program. The online lambda reads the flag when it is
    // called, not when the options are made.
    HttpRemoteConfig::Options Opts(const std::string& url) {
        HttpRemoteConfig::Options o;
        o.url = url;
        o.timeoutSeconds = 2.0;
        // Longer than the 120 s the tests send in Retry-After, so an end time of now + 120 s can't
        // have come from this setting.
        o.throttleSeconds = 600.0;
        o.cacheFile = folder.File("cache.json");
        o.online = [this] { return online; };
        return o;
    }

    // Fetches and runs frames (in real time: the answer comes from another thread) until the completion.
    std::optional<FetchResult> FetchAndWait(HttpRemoteConfig& rc, double expiry = 0.0) {
        // Stays empty if no completion comes within 10 s, so callers assert on the result before
        // reading it. With the default expiry of 0, the second start in the ETag test sends a
        // request although the wall clock hasn't moved.
        std::optional<FetchResult> got;
        rc.Fetch(expiry, [&](const FetchResult& r) { got = r; });
        EXPECT_FALSE(got) << "never inside Fetch";
        // The fixture's wall clock stands still unless a test advances it, so it could not end
        // this loop.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!got && std::chrono::steady_clock::now() < end) {
            engine.Frame(0.016f);
            // Each pass adds 16 ms of engine time but only a few milliseconds of real time, so the
            // two drift apart while waiting.
            std::this_thread::sleep_for(2ms);
        }
        return got;
    }

    // Members are destroyed in reverse order: the fixture lets go of the client first, then the
    // engine, and the folder with the cache file goes last.
    sdktest::TempFolder folder;
    sdktest::FixedWallClock clock{sdktest::kMay1Noon};
    eng::Engine engine;
    std::shared_ptr<HttpClient> client = std::make_shared<CurlHttpClient>();
    bool online = true;
};

TEST_F(HttpRemoteConfigTest, ServesTheAnswerAndAsksWithItsETagNextStart) {
    sdktest::LoopbackHttpServer server([](const auto& r) {
        // The tag must come back exactly as sent, quotes included, or the second start gets a full
        // 200 instead of a 304.
        if (r.Header("If-None-Match") == "\"v1\"") return Reply{304, ""};
        return Reply{200, kValues, "application/json", {{"ETag", "\"v1\""}}};
    });
    {
        // The block ends this object before the next one is made, so the next one can't take the
        // tag or the values from its memory.
        HttpRemoteConfig rc(Opts(server.Url("/config/values.json")), client);
        // The server sends the first key and not the second, so one shows a default being replaced
        // and the other a default still in use after activation.
        rc.SetDefaults({{"interstitialAds_Interval", int64_t{30}}, {"minLevelShowForceAds", int64_t{2}}});
        std::optional<FetchResult> got = FetchAndWait(rc);
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->isFaulted);
        EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Success);
        EXPECT_EQ(rc.Info().fetchTime, clock.now);
        EXPECT_EQ(rc.GetValue("interstitialAds_Interval").LongValue(), 30) << "waits for activation";
        ASSERT_TRUE(rc.Activate());
        EXPECT_EQ(rc.GetValue("interstitialAds_Interval").LongValue(), 45);
        EXPECT_EQ(rc.GetValue("levelRateData").StringValue(), "5|10");
        EXPECT_EQ(rc.GetValue("minLevelShowForceAds").GetSource(), ConfigValue::Source::Default);
    }
    // ASSERT rather than EXPECT, because Received()[0] needs at least one request to exist.
    ASSERT_EQ(server.Count(), 1);
    EXPECT_EQ(server.Received()[0].path, "/config/values.json");
    EXPECT_EQ(server.Received()[0].Header("If-None-Match"), "") << "nothing kept yet";

    // The next start: the server says nothing changed, the kept copy is served.
    HttpRemoteConfig next(Opts(server.Url("/config/values.json")), client);
    std::optional<FetchResult> got = FetchAndWait(next);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->isFaulted);
    ASSERT_EQ(server.Count(), 2);
    EXPECT_EQ(server.Received()[1].Header("If-None-Match"), "\"v1\"");
    // The 304 had no body and this object was given no defaults, so the 45 can only come from the
    // kept copy.
    ASSERT_TRUE(next.Activate());
    EXPECT_EQ(next.GetValue("interstitialAds_Interval").LongValue(), 45);

    // Another URL's copy is not offered to this one.
    HttpRemoteConfig other(Opts(server.Url("/other.json")), client);
    // The cache file is the same one as before. Offering its tag here could earn a 304 for a
    // different document, and the wrong values would be served.
    ASSERT_TRUE(FetchAndWait(other));
    EXPECT_EQ(server.Received()[2].Header("If-None-Match"), "");
}

// One way for a fetch to fail, with the reason and the log text it must produce. When refused is
// set, the reply is not used.
struct FailureCase {
    const char* name;
    Reply reply;
    bool refused; // no server listens
    FetchFailureReason reason;
    const char* logFragment;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class HttpRemoteConfigFailure : public HttpRemoteConfigTest, public ::testing::WithParamInterface<FailureCase> {};

// Every failure must leave the same state: a faulted result, nothing to activate, the defaults
// still served and no cache file. Only the reason and the log text differ by case.
TEST_P(HttpRemoteConfigFailure, FaultsWithItsReasonAndKeepsTheDefaults) {
    const FailureCase& c = GetParam();
    sdktest::LoopbackHttpServer server([&c](const auto&) { return c.reply; }, 20, 20.0);
    // The query in the server's URL plants the word that the log check below looks for.
    const std::string url =
        c.refused ? "http://127.0.0.1:" + std::to_string(sdktest::LoopbackHttpServer::RefusingPort()) + "/v"
                  : server.Url("/v?token=secret");
    HttpRemoteConfig::Options o = Opts(url);
    // Well below the 3 s stall of StallPastTimeout, so the client gives up before that reply is
    // sent.
    o.timeoutSeconds = 0.3;
    HttpRemoteConfig rc(o, client);
    rc.SetDefaults({{"interstitialAds_Interval", int64_t{30}}});
    eng::LogCapture log;
    const auto started = std::chrono::steady_clock::now();
    std::optional<FetchResult> got = FetchAndWait(rc);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isFaulted);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "a stalled server is given up on";
    const ConfigInfo info = rc.Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, c.reason);
    EXPECT_FALSE(rc.Activate());
    EXPECT_EQ(rc.GetValue("interstitialAds_Interval").LongValue(), 30);
    EXPECT_TRUE(log.Contains(c.logFragment)) << (log.Lines().empty() ? "(no log)" : log.Lines().back());
    EXPECT_FALSE(log.Contains("secret")) << "the query stays out of the log";
    // A rejected body that reached the cache could be served at the next start.
    EXPECT_FALSE(std::filesystem::exists(folder.File("cache.json")));
}

// Only the 429 counts as Throttled. A 304 is an error here because the folder is new and there is
// no copy to fall back on. The lambda at the end supplies the test name suffixes, which must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, HttpRemoteConfigFailure,
    ::testing::Values(
        FailureCase{"NotFound", {404, "no", "text/plain"}, false, FetchFailureReason::Error, "answered HTTP 404"},
        FailureCase{"ServerError", {500, "oops", "text/plain"}, false, FetchFailureReason::Error, "answered HTTP 500"},
        FailureCase{"Throttled",
                    {429, "", "text/plain", {{"Retry-After", "120"}}},
                    false,
                    FetchFailureReason::Throttled,
                    "answered HTTP 429; no request for 120"},
        FailureCase{"StallPastTimeout",
                    {200, kValues, "application/json", {}, 3.0},
                    false,
                    FetchFailureReason::Error,
                    "timed out after 0.3 s"},
        FailureCase{"MalformedJson",
                    {200, R"({"interstitialAds_Interval": )"},
                    false,
                    FetchFailureReason::Error,
                    "is not valid JSON"},
        FailureCase{"NotAnObject", {200, "[45]"}, false, FetchFailureReason::Error, "must hold a JSON object"},
        FailureCase{"NotModifiedWithoutACopy", {304, ""}, false, FetchFailureReason::Error, "no copy is kept"},
        FailureCase{"ConnectionRefused", {}, true, FetchFailureReason::Error, "failed:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpRemoteConfigTest, ThrottledFetchesAskNothingUntilRetryAfterHasPassed) {
    sdktest::LoopbackHttpServer server([](const auto&) {
        return Reply{429, "", "text/plain", {{"Retry-After", "120"}}};
    });
    HttpRemoteConfig rc(Opts(server.Url("/v")), client);
    ASSERT_TRUE(FetchAndWait(rc));
    // The clock stands at 12:00:00, so the end is 12:02:00, the time the log line below must name.
    EXPECT_EQ(rc.Info().throttledEndTime, clock.now + 120s);
    // 12:01:59, one second before requests are allowed again.
    clock.Advance(119s);
    eng::LogCapture log;
    std::optional<FetchResult> got = FetchAndWait(rc);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isFaulted);
    // A local refusal gives the same reason as a real 429, so only the request count tells them
    // apart.
    EXPECT_EQ(rc.Info().lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_EQ(server.Count(), 1) << "refused without a request";
    EXPECT_TRUE(log.Contains("no request until 2024-05-01 12:02:00"));
    // 119 + 2 = 121 s, one second past the end. The server answers 429 again, so the request count
    // is what proves the fetch went out.
    clock.Advance(2s);
    ASSERT_TRUE(FetchAndWait(rc));
    EXPECT_EQ(server.Count(), 2);
}

// Being offline is reported as Error, not Throttled, and the completion still comes on a later
// frame rather than inside Fetch.
TEST_F(HttpRemoteConfigTest, OfflineFailsWithoutARequest) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, kValues}; });
    online = false;
    HttpRemoteConfig rc(Opts(server.Url("/v")), client);
    eng::LogCapture log;
    std::optional<FetchResult> got = FetchAndWait(rc);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isFaulted);
    EXPECT_EQ(rc.Info().lastFetchFailureReason, FetchFailureReason::Error);
    EXPECT_TRUE(log.Contains("no network"));
    EXPECT_EQ(server.Count(), 0);
}

TEST_F(HttpRemoteConfigTest, TheFramesGoOnWhileTheServerStalls) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, kValues, "application/json", {}, 20.0}; });
    HttpRemoteConfig rc(Opts(server.Url("/v")), client);
    bool done = false;
    rc.Fetch(0.0, [&](const FetchResult&) { done = true; });
    // The server holds its answer until released: a frame that waited for it would never return.
    for (int i = 0; i < 50; ++i) {
        // The 50 passes add 50 * 0.016 = 0.8 s of engine time but normally far less real time than
        // the 2 s timeout, so the fetch must still be pending afterwards.
        engine.Frame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Pending);
    // Has to happen before the 2 s timeout runs out, or the fetch would end as a failure.
    server.ReleaseStalls();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < end) {
        engine.Frame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Success);
}

TEST_F(HttpRemoteConfigTest, AnAnswerAfterTheServiceIsGoneIsDropped) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, kValues, "application/json", {}, 0.2}; });
    // Lives outside the block, so a completion that came after the service was destroyed would
    // still have a valid flag to set.
    bool called = false;
    {
        HttpRemoteConfig rc(Opts(server.Url("/v")), client);
        rc.Fetch(0.0, [&](const FetchResult&) { called = true; });
    }
    // Three times the 0.2 s stall. A shorter wait could end before the answer arrives and would
    // prove nothing.
    const auto end = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < end) {
        engine.Frame(0.016f);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(called);
}

// The header holds whole seconds or a GMT date. The result is the wait from now, at least 0 and at
// most 7 days, or empty when the text can't be read.
TEST(RetryAfter, SecondsOrAnHttpDate) {
    const auto now = std::chrono::system_clock::time_point(sdktest::kMay1Noon); // Wed, 01 May 2024 12:00:00 GMT
    EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds("120", now), 120.0);
    EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds(" 0 ", now), 0.0);
    EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds("Wed, 01 May 2024 12:05:00 GMT", now), 300.0);
    EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds("Wed, 01 May 2024 11:00:00 GMT", now), 0.0) << "a past date";
    // Twenty digits don't fit a 64-bit integer, yet the value is capped at 7 * 86400 = 604800 s
    // rather than refused.
    EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds("99999999999999999999", now), 7 * 86400.0) << "capped";
    // Years past the clock's range (2262) once overflowed its nanoseconds.
    for (const char* far : {"Sun, 06 Nov 3988 08:49:37 GMT", "Fri, 31 Dec 9999 23:59:59 GMT"})
        EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds(far, now), 7 * 86400.0) << far;
    EXPECT_EQ(HttpRemoteConfig::RetryAfterSeconds("Thu, 01 Jan 1970 00:00:00 GMT", now), 0.0);
    // An empty result differs from 0: a past date means no wait, while these give no usable time
    // at all.
    for (const char* bad : {"", "-5", "1.5", "soon", "Wed, 01 May 2024 12:05:00 CET", "Wed, 01 Foo 2024 12:05:00 GMT"})
        EXPECT_FALSE(HttpRemoteConfig::RetryAfterSeconds(bad, now)) << bad;
}

TEST(HttpUrls, OnlyHttpAndHttpsOrAPathOfThePage) {
    // The scheme is matched in either case, and a bare host without a path is enough.
    for (const char* ok : {"http://127.0.0.1:8080/v.json", "https://config.example/v?x=1", "HTTPS://host"})
        EXPECT_TRUE(HttpClient::IsAbsoluteHttpUrl(ok)) << ok;
    for (const char* bad : {"ftp://host/x", "file:///etc/passwd", "http://", "http:///x", "https://host/a b",
                            "http://host/\r\nX-Evil: 1", "javascript:alert(1)", "config/values.json"})
        EXPECT_FALSE(HttpClient::IsAbsoluteHttpUrl(bad)) << bad;
    for (const char* ok : {"config/values.json", "/config/values.json", "values.json?v=2"})
        EXPECT_TRUE(HttpClient::IsRelativeUrl(ok)) << ok;
    // "//other.host/x" has no scheme but still names another host, so it is not relative to the
    // page.
    for (const char* bad : {"", "//other.host/x", "file:values.json", "javascript:alert(1)", "a b"})
        EXPECT_FALSE(HttpClient::IsRelativeUrl(bad)) << bad;
    // User info, query and fragment are dropped, since each may carry a credential.
    EXPECT_EQ(HttpClient::LoggedUrl("https://user:pw@host/path/v.json?key=abc#f"), "https://host/path/v.json");
    EXPECT_EQ(HttpClient::LoggedUrl("/config/v.json?key=abc"), "/config/v.json");
}

TEST(HttpUrls, DeploymentSettingsRefuseOtherSchemesAndKeepTheLocalFiles) {
    // A bad field doesn't stop the parse. A refused URL becomes empty, a number out of range falls
    // back to its default (0 becomes 10.0 s and 500 records here), and each adds a line to errors.
    const auto s = DeploymentSettings::Parse(R"({"remoteConfig": {"url": "file:///etc/passwd", "timeoutSeconds": 0},
        "analytics": {"collectorUrl": "gopher://x/?secret=1"},
        "delivery": {"batchRecords": 0}})",
                                             "d.json", "/cfg");
    EXPECT_EQ(s.remoteConfig.url, "");
    EXPECT_EQ(s.remoteConfig.timeoutSeconds, 10.0);
    EXPECT_EQ(s.analytics.collectorUrl, "");
    EXPECT_EQ(s.delivery.batchRecords, 500);
    std::string all;
    for (const auto& e : s.errors) all += e + "\n";
    EXPECT_NE(all.find("d.json: remoteConfig.url must be an http:// or https:// URL"), std::string::npos) << all;
    EXPECT_NE(all.find("d.json: analytics.collectorUrl must be"), std::string::npos) << all;
    EXPECT_EQ(all.find("secret"), std::string::npos) << "the refused URL is logged without its query";
    EXPECT_NE(all.find("remoteConfig.timeoutSeconds must be a number from 0.1 to 600"), std::string::npos) << all;
    EXPECT_NE(all.find("delivery.batchRecords must be a whole number from 1 to 100000"), std::string::npos) << all;
}

} // namespace
