/*
 * Starts the services against a loopback web server that holds the remote values and lets it
 * answer well, badly, late or not at all. When the tracker is ready, the subscribed function
 * initializes the remote config control and the fetch begins. The test first steps frames against
 * the real clock until the last expected line is logged, then plays 100 simulated seconds to see
 * the levels advance.
 */
#include "services/AdsUtility.h"
#include "services/AppEventTracker.h"
#include "tests/sdk/LoopbackHttpServer.h"
#include "tests/services/ServicesTestSupport.h"
#include <thread>

// The game with its remote values on a web server (a loopback one): whatever
// the server does, the fetch outcome is logged as the game's own lines and the
// levels keep coming.
namespace {

using namespace servicestest;
using namespace std::chrono_literals;
using Reply = sdktest::LoopbackHttpServer::Reply;

constexpr const char* kValues =
    R"({"interstitialAds_Interval": 45, "minLevelShowForceAds": 3, "taichi_Threshold": 0.02, "levelRateData": "5|10"})";

// Finishes a level every 20 s of play and moves on through the placement, as the win panel's next button does.
class LevelLoop : public eng::Component {
public:
    int level = 1;
    bool waiting = false;
    double nextAt = 15.0;

    void Update() override {
        // The waiting flag holds the loop until the interstitial callback runs, so a level is
        // finished once; a placement that never called back would stop the game here.
        if (waiting || GetEngine().time.time < nextAt) return;
        AppEventTracker::PushEvent_LevelStatus(level, false, 20.0f);
        waiting = true;
        AdsUtility::ShowInterstitial("next_level", [this] {
            waiting = false;
            ++level;
            nextAt = GetEngine().time.time + 20.0;
            AppEventTracker::PushEvent_LevelStatus(level, true, 0.0f);
        });
    }
};

// A plain function, so that Subscribe and Unsubscribe can be given the same pointer.
void OnServicesReady() { RemoteConfigControl::Instance()->Initialize(); }

struct Outcome {
    const char* name;
    Reply reply;
    bool refused;
    bool keptCopy; // a copy with its ETag from an earlier start is in the records folder
    std::vector<const char*> lines;
    int32_t interval; // interstitialAds_Interval afterwards
};

void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

class RemoteValuesOverHttp : public ServicesTest, public ::testing::WithParamInterface<Outcome> {
protected:
    // Pairs with the Subscribe in the test body; gtest runs it even when an assertion ended the
    // body early.
    void TearDown() override {
        Tracker::Unsubscribe(&OnServicesReady);
        ServicesTest::TearDown();
    }
};

TEST_P(RemoteValuesOverHttp, EachOutcomeLogsItsLinesAndTheGameGoesOn) {
    const Outcome& c = GetParam();
    sdktest::LoopbackHttpServer server([&c](const auto&) { return c.reply; }, 20, 20.0);
    const int port = c.refused ? sdktest::LoopbackHttpServer::RefusingPort() : server.Port();
    settings.remoteConfig.url = "http://127.0.0.1:" + std::to_string(port) + "/remote_config.json";
    // Well below the 2.0 of the stalling reply, so that case runs into the timeout.
    settings.remoteConfig.timeoutSeconds = 0.3;
    // The copy names its URL, so it can be written only now that the port is known; its etag is
    // what the request must send back.
    if (c.keptCopy)
        folder.Write(sdk::Services::kRemoteConfigCacheFile,
                     Json{{"url", settings.remoteConfig.url}, {"etag", "\"v7\""}, {"body", kValues}}.dump());
    eng::LogCapture log;
    StartServices();
    eng::GameObject* root = eng::GameObject::Create("Game");
    root->AddComponent<TrackerController>();
    root->AddComponent<AdManager>();
    Tracker::Subscribe(&OnServicesReady);
    LevelLoop* game = root->AddComponent<LevelLoop>();

    // The answer comes in real time from the worker thread; the frames go on meanwhile.
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Waits for the last of the expected lines; 5 s caps a run in which it is missing, and the
    // check below then names it.
    while (!log.Contains(c.lines.back()) && std::chrono::steady_clock::now() < end) {
        Step();
        std::this_thread::sleep_for(1ms);
    }
    for (const char* line : c.lines) EXPECT_TRUE(log.Contains(line)) << line;
    RunSeconds(100.0);
    // Level 1 needs four continued placements to reach 5; at 20 s apart from 15 s on, they are due
    // by 75 s at the earliest.
    EXPECT_GE(game->level, 5) << "levels kept coming";
    EXPECT_EQ(RemoteConfigControl::interstitialAds_Interval, c.interval);
    if (!c.refused) {
        ASSERT_EQ(server.Count(), 1) << "one fetch per start";
        EXPECT_EQ(server.Received()[0].Header("If-None-Match"), c.keptCopy ? "\"v7\"" : "");
    }
}

const std::vector<const char*> kError{"Fetch encountered an error.", "Fetch failed for unknown reason"};

// The status alone does not decide: a 200 with cut-off JSON or an answer after the timeout also
// keeps 30, and a 304 without a body yields 45 from the kept copy. Retry-After 90 moves 12:00:00
// to 12:01:30.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RemoteValuesOverHttp,
    ::testing::Values(Outcome{"Ok",
                              {200, kValues, "application/json", {{"ETag", "\"v8\""}}},
                              false,
                              false,
                              {"Fetch completed successfully!",
                               "Remote data loaded and ready (last fetch time 2024-05-01 12:00:00)."},
                              45},
                      Outcome{"NotModified",
                              {304, ""},
                              false,
                              true,
                              {"Fetch completed successfully!", "Remote data loaded and ready"},
                              45},
                      Outcome{"NotFound", {404, "", "text/plain"}, false, false, kError, 30},
                      Outcome{"Throttled",
                              {429, "", "text/plain", {{"Retry-After", "90"}}},
                              false,
                              false,
                              {"Fetch encountered an error.", "Fetch throttled until 2024-05-01 12:01:30"},
                              30},
                      Outcome{"ServerError", {500, "", "text/plain"}, false, false, kError, 30},
                      Outcome{
                          "StallPastTimeout", {200, kValues, "application/json", {}, 2.0}, false, false, kError, 30},
                      Outcome{"MalformedJson", {200, "{\"interstitialAds_Interval\": 45,"}, false, false, kError, 30},
                      Outcome{"ConnectionRefused", {}, true, false, kError, 30}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
