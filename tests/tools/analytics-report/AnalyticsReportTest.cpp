/*
 * Checks the analytics report from raw JSON lines to the finished page. Each test but the last
 * writes its input into a temp folder; AnalyticsRecords reads a file or a whole folder tree,
 * FunnelReport computes figures per level and per player from the records, and ReportPage renders
 * them as HTML. Small builders produce lines as the game writes them, while the collector test
 * spells its lines out because they carry record ids, sequence numbers and parameters packed into
 * a string.
 */
#include "tools/analytics-report/AnalyticsRecords.h"
#include "tools/analytics-report/FunnelReport.h"
#include "tools/analytics-report/ReportPage.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        std::random_device rd;
        // Two random numbers in the name keep test runs from sharing a folder.
        path = fs::path(::testing::TempDir()) / ("report-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        // The overload with an error code doesn't throw when a file can't be removed, which
        // matters in a destructor.
        fs::remove_all(path, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        fs::create_directories((path / name).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anyone reads it. Binary mode keeps the line ends as written on each platform.
        std::ofstream(path / name, std::ios::binary) << text;
        return (path / name).string();
    }
};

// The game's own file: a line per call, a user id line at each start.
std::string Local(const std::string& kind, const std::string& name, const std::string& params = "{}") {
    // Kind, name and params are pasted in unescaped, so params must already be JSON text. The time
    // is the same on each line, which leaves the position in the file to decide the order.
    return R"({"time":"2024-05-01T12:00:00.000Z","kind":")" + kind + R"(","name":")" + name + R"(","parameters":)" +
           params + "}\n";
}
// Level and duration are written as JSON strings, so the report has to convert them to numbers.
std::string Level(const char* action, int level, const char* duration) {
    return Local("event", "level_status",
                 std::string(R"({"action_name":")") + action + R"(","level":")" + std::to_string(level) +
                     R"(","duration":")" + duration + "\"}");
}
std::string Ad(const char* result) {
    return Local("event", "ad_status",
                 std::string(R"({"action_name":"_force_ads","status_Ad_position":"next_level","status_result":")") +
                     result + R"(","status_internet":"_yes"})");
}
std::string Paid(double value) {
    return Local("event", "paid_ad_impression",
                 R"({"ad_unit":"u","ad_format":"Interstitial","ad_network":"n","currency":"usd","value":)" +
                     std::to_string(value) + "}");
}

// Points into the report, so it is valid only as long as the report lives; null if the level has
// no row.
const FunnelReport::Level* Find(const FunnelReport& r, int level) {
    for (const auto& l : r.levels)
        if (l.level == level) return &l;
    return nullptr;
}

TEST(AnalyticsReport, FunnelTimesAdsAndSessionsFromTheGamesOwnFiles) {
    Folder f;
    // Player u1: two starts of the game. Level 1's start never arrives (sent before analytics was ready).
    f.Write("u1/records/analytics.jsonl", Local("user_id", "u1") + Level("_finish", 1, "10") + Ad("_succeed") +
                                              Paid(0.004) + Level("_start", 2, "0") + Level("_finish", 2, "20") +
                                              Local("user_id", "u1") + Level("_start", 3, "0"));
    // Player u2: a banner pays before any level record, an interstitial fails.
    f.Write("u2/records/analytics.jsonl",
            Local("user_id", "u2") + Paid(0.001) + Level("_finish", 1, "30") + Ad("_fail") + Level("_start", 2, "0"));
    f.Write("u2/records/notes.txt", "not read: only JSON lines files are");
    AnalyticsRecords records;
    ASSERT_TRUE(records.Read(f.path.string()));
    EXPECT_TRUE(records.Problems().empty());
    // An ad or a payment counts for the player's latest level record. For u1, the ad and 0.004
    // follow the finish of level 1 and go there, although level 2 starts next.
    const FunnelReport r(records.All());

    ASSERT_EQ(r.levels.size(), 3u);
    const auto* l1 = Find(r, 1);
    const auto* l2 = Find(r, 2);
    const auto* l3 = Find(r, 3);
    // Asserted before the pointers are used, because a missing level would otherwise crash the
    // test.
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_EQ(l1->started, 2) << "a finish counts as a start";
    EXPECT_EQ(l1->finished, 2);
    EXPECT_EQ(l1->medianSeconds, 20.0) << "the middle of 10 and 30";
    EXPECT_EQ(l1->adsShown, 1) << "the ad after winning level 1 belongs to level 1; a failed one is no ad";
    // 0.004 from u1 and 0.001 from u2.
    EXPECT_NEAR(l1->revenue, 0.005, 1e-12)
        << "the banner before any level record belongs to the first level record's level";
    EXPECT_EQ(l2->started, 2);
    EXPECT_EQ(l2->finished, 1);
    EXPECT_EQ(l2->medianSeconds, 20.0);
    EXPECT_EQ(l3->started, 1);
    EXPECT_EQ(l3->finished, 0);
    EXPECT_FALSE(l3->medianSeconds);
    EXPECT_EQ(r.players, 2);
    // Each user id line opens a session: two for u1 and one for u2.
    EXPECT_EQ(r.sessions, 3);
    // The key is a number of sessions and the value the number of players who had that many, so u2
    // is counted under 1 and u1 under 2.
    EXPECT_EQ(r.sessionsPerPlayer, (std::map<int, int>{{1, 1}, {2, 1}}));

    const auto json = r.ToJson();
    EXPECT_EQ(json["levels"][0]["started"], 2);
    EXPECT_EQ(json["levels"][2]["median_seconds"], nullptr);
    EXPECT_EQ(json["sessions_per_player"]["2"], 1);
}

TEST(AnalyticsReport, CollectorLinesAreKeptOncePerRecordIdAndOrderedBySequence) {
    Folder f;
    // As exported from a collector table: out of order, one line twice, numbers quoted, one broken line.
    const std::string file = f.Write(
        "export.jsonl",
        R"({"record_id":"s1-3","session_id":"s1","seq":"3","time":"2024-05-01 12:00:03","user_id":"p1","kind":"event","name":"level_status","parameters":"{\"action_name\":\"_finish\",\"level\":\"4\",\"duration\":\"7.5\"}"})"
        "\n"
        R"({"record_id":"s1-1","session_id":"s1","seq":1,"time":"2024-05-01 12:00:01","user_id":"p1","kind":"user_id","name":"p1","parameters":"{}"})"
        "\n"
        "{not json\n"
        R"({"record_id":"s1-4","session_id":"s1","seq":4,"time":"2024-05-01 12:00:04","user_id":"","kind":"ad_revenue","name":"ad_revenue","parameters":"{\"source\":\"ironsource_sdk\",\"revenue\":0.004}"})"
        "\n"
        R"({"record_id":"s1-5","session_id":"s1","seq":5,"time":"2024-05-01 12:00:05","user_id":"p1","kind":"event","name":"paid_ad_impression","parameters":"{\"value\":0.004}"})"
        "\n"
        R"({"record_id":"s1-2","session_id":"s1","seq":2,"time":"2024-05-01 12:00:02","user_id":"p1","kind":"event","name":"level_status","parameters":"{\"action_name\":\"_start\",\"level\":\"3\",\"duration\":\"0\"}"})"
        "\n"
        R"({"record_id":"s1-3","session_id":"s1","seq":3,"time":"2024-05-01 12:00:03","user_id":"p1","kind":"event","name":"level_status","parameters":"{\"action_name\":\"_finish\",\"level\":\"4\",\"duration\":\"7.5\"}"})"
        "\n");
    AnalyticsRecords records;
    ASSERT_TRUE(records.Read(file));
    // Seven lines go in; the broken one and the second s1-3 drop out, which leaves five. The two
    // copies of s1-3 differ in how seq is written, quoted and unquoted, and are still one record.
    EXPECT_EQ(records.All().size(), 5u);
    EXPECT_EQ(records.Duplicates(), 1u);
    ASSERT_EQ(records.Problems().size(), 1u);
    // The line number counts from 1 within the file, and the bad line doesn't stop the rest from
    // being read.
    EXPECT_EQ(records.Problems()[0], file + ":3: not a JSON object");
    for (const auto& r : records.All())
        EXPECT_EQ(r.player, "p1") << r.name << ": a record without a user id is its session's";

    const FunnelReport r(records.All());
    ASSERT_EQ(r.levels.size(), 2u);
    EXPECT_EQ(r.levels[1].level, 4);
    EXPECT_EQ(r.levels[1].finished, 1);
    EXPECT_EQ(r.levels[1].medianSeconds, 7.5);
    // The ad_revenue record also carries 0.004, but only the impression counts; adding both would
    // give 0.008.
    EXPECT_NEAR(r.levels[1].revenue, 0.004, 1e-12) << "by sequence the impression follows level 4's finish";
    EXPECT_EQ(r.levels[0].revenue, 0.0);
    EXPECT_EQ(r.players, 1);
}

TEST(AnalyticsReport, ThePageIsSelfContainedWithAChartForEachFigure) {
    Folder f;
    std::string lines = Local("user_id", "u<1>");
    // One finish per level gives each of the 60 rows one start, one finish and a median of 12.5 s.
    for (int level = 1; level <= 60; ++level) lines += Level("_finish", level, "12.5");
    f.Write("a.jsonl", lines);
    AnalyticsRecords records;
    ASSERT_TRUE(records.Read(f.path.string()));
    const FunnelReport report(records.All());
    const std::string html = ReportPage::Render(report, "records & more", {"Left out: x.jsonl:3: <bad>"});
    size_t charts = 0;
    // Moves one character past each match, so that the same tag isn't found again.
    for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) ++charts;
    EXPECT_EQ(charts, 4u);
    // Each of these would let the page load or link to something outside itself.
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_NE(html.find("records &amp; more"), std::string::npos);
    EXPECT_NE(html.find("x.jsonl:3: &lt;bad&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<bad>"), std::string::npos);
    // The row of the last level must be in the table, so a long funnel isn't cut off there. One
    // finish out of one start gives 100 %.
    EXPECT_NE(html.find("<tr><td>60</td><td>1</td><td>1</td><td>100 %</td><td>12.5</td>"), std::string::npos);
    // The ampersand must not be escaped a second time: < becomes &lt; and not &amp;lt;.
    EXPECT_EQ(ReportPage::Escape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

TEST(AnalyticsReport, AMissingInputIsSaidSo) {
    AnalyticsRecords records;
    // A path that doesn't exist makes Read return false, whereas a broken line within a readable
    // file is only listed among the problems.
    EXPECT_FALSE(records.Read("/nonexistent/records"));
}

} // namespace
