/*
 * Runs the services with a collector URL set and checks the records that an in-process HTTP server
 * receives in place of the two local record files. A level start and finish, a banner and an
 * interstitial are played in simulated time; then frames are stepped beside the real clock until
 * the revenue has arrived. The checks walk the records in arrival order, since the user id has to
 * come ahead of the events that carry it.
 */
#include "sdk/DeviceIdentifier.h"
#include "services/AdsUtility.h"
#include "services/AppEventTracker.h"
#include "tests/sdk/LoopbackHttpServer.h"
#include "tests/services/ServicesTestSupport.h"
#include <filesystem>
#include <set>
#include <thread>

// The game with a collector URL: what would have gone to the local record files
// reaches the collector as JSON lines, analytics and attribution alike.
namespace {

using namespace servicestest;
using namespace std::chrono_literals;
using Reply = sdktest::LoopbackHttpServer::Reply;

class AnalyticsDeliveryTest : public ServicesTest {
protected:
    // Re-reads the bodies received so far on each call and flattens them in arrival order: two
    // POSTs of three lines and one line give four records.
    std::vector<Json> Collected(const sdktest::LoopbackHttpServer& server) {
        std::vector<Json> out;
        for (const auto& r : server.Received()) {
            std::istringstream lines(r.body);
            std::string line;
            while (std::getline(lines, line)) out.push_back(Json::parse(line));
        }
        return out;
    }
};

TEST_F(AnalyticsDeliveryTest, EventsAndRevenueReachTheCollectorInsteadOfTheFiles) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, "Ok."}; });
    settings.analytics.collectorUrl = server.Url("/collect");
    settings.delivery.flushSeconds = 2.0;
    StartServices();
    AddTracker();
    AddAdManager();
    AdsUtility::SetBannerVisible(true);
    RunSeconds(12.0);
    AppEventTracker::PushEvent_LevelStatus(1, true, 0.0f);
    AppEventTracker::PushEvent_LevelStatus(1, false, 42.5f);
    bool closed = false;
    AdsUtility::ShowInterstitial("next_level", [&] { closed = true; });
    RunSeconds(40.0);
    // The last POSTs come in real time: room for a slow (sanitised, two-core) machine; done ends it early.
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Delivery needs both clocks: Step moves the game's time on, and the 1 ms sleep gives the
    // sending real time to finish.
    while (std::chrono::steady_clock::now() < end) {
        Step();
        std::this_thread::sleep_for(1ms);
        const auto all = Collected(server);
        if (!all.empty() && all.back()["name"] == "ad_revenue" && closed) break;
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(std::filesystem::exists(folder.File("analytics.jsonl")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("attribution.jsonl")));

    const auto all = Collected(server);
    ASSERT_FALSE(all.empty());
    std::set<std::string> ids;
    std::string userId;
    int levelStatus = 0, paid = 0, revenue = 0;
    for (const auto& r : all) {
        ids.insert(r["record_id"].get<std::string>());
        // Taken on the way through: the level_status checks below compare with the id seen so far,
        // so the user_id record must come first.
        if (r["kind"] == "user_id") userId = r["name"];
        // The parameters travel as JSON text inside the record and need a second parse; level and
        // duration are strings in there, revenue is a number.
        const Json params = Json::parse(r["parameters"].get<std::string>());
        if (r["name"] == "level_status") {
            ++levelStatus;
            EXPECT_EQ(r["user_id"], userId) << "events carry the player";
            EXPECT_EQ(params["level"], "1");
            if (params["action_name"] == "_finish") {
                EXPECT_EQ(params["duration"], "42.5");
            }
        }
        paid += r["name"] == "paid_ad_impression";
        if (r["kind"] == "ad_revenue") {
            ++revenue;
            EXPECT_EQ(params["source"], "ironsource_sdk");
            EXPECT_GT(params["revenue"].get<double>(), 0.0);
        }
    }
    // A record sent twice would leave the set smaller than the list, say 9 ids for 10 records.
    EXPECT_EQ(ids.size(), all.size()) << "every record id once";
    EXPECT_EQ(all.front()["kind"], "user_id");
    EXPECT_TRUE(sdk::DeviceIdentifier::IsWellFormed(userId));
    EXPECT_EQ(levelStatus, 2);
    EXPECT_GE(paid, 2) << "the interstitial and the banner";
    EXPECT_EQ(revenue, paid) << "attribution reports each paid impression";
}

} // namespace
