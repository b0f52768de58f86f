/*
 * Runs CollectorDelivery over real HTTP on the loopback interface and checks what arrives, when it
 * is sent and what stays queued on disk. The fixture tests push records, step engine frames
 * through RunUntil until the queue has drained or a failure has been counted, then read the
 * requests the server recorded, the log, or the send times TimedClient noted. Back-off waits are
 * measured in engine time, so minutes of waiting pass in little real time. The two kill tests run
 * the delivery in a forked child, end it with SIGKILL, and let the parent deliver from the same
 * queue file. There the fork has to come before the parent makes its own client and server.
 */
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/CollectorDelivery.h"
#include "sdk/CurlHttpClient.h"
#include "tests/sdk/LoopbackHttpServer.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sys/wait.h>

namespace {

using namespace sdk;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Reply = sdktest::LoopbackHttpServer::Reply;

// Splits a body at its newlines and parses each piece, so "{}\n{}\n" gives two objects and an
// empty body gives none. A last line without a newline fails the test and is left out of the
// result. Text that is not JSON makes parse throw, which gtest also reports as a failure.
std::vector<Json> Lines(const std::string& body) {
    std::vector<Json> out;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every line ends with a newline";
        if (end == std::string::npos) break;
        out.push_back(Json::parse(body.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// The parameters value is a text that contains JSON, not a nested object, so the record stays
// flat. Record(3) carries the text {"level":"3"}. The record has no id, session or sequence
// number; the tests expect the delivery to add those.
Json Record(int n) {
    return Json{{"time", "2024-05-01T12:00:00.000Z"},
                {"user_id", "u1"},
                {"kind", "event"},
                {"name", "level_status"},
                {"parameters", "{\"level\":\"" + std::to_string(n) + "\"}"}};
}

// gtest makes a new fixture object for each test, so the folder, engine and online flag are not
// shared between tests. A delivery created in a test body is destroyed before these members, which
// keeps its online callback and its client's reference to sends valid.
class CollectorDeliveryTest : public ::testing::Test {
protected:
    CollectorDelivery::Options Opts(const std::string& url) {
        CollectorDelivery::Options o;
        o.name = "Analytics";
        o.url = url;
        o.queueFile = folder.File("delivery.queue");
        o.batchRecords = 10;
        o.flushSeconds = 1.0;
        o.timeoutSeconds = 2.0;
        o.sessionId = "0123456789abcdef";
        // Reads the member at each call, so a test can switch online after the delivery has been
        // built.
        o.online = [this] { return online; };
        return o;
    }

    // Steps 0.25 s frames until done or maxSeconds of engine time. While a POST is
    // in the air the frames are tiny, so the engine time between two sends is the
    // wait the delivery chose, not the network's.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 300.0, const CollectorDelivery* d = nullptr) {
        // Two limits end the loop. Engine time alone would not do: with a POST in flight a frame
        // adds only 0.00001 s, so 300 s would need 30 million frames, each followed by a 0.5 ms
        // sleep, which is over four hours. The 20 s of real time stops a request that hangs.
        const double end = engine.time.realtimeSinceStartup + maxSeconds;
        const auto realEnd = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (engine.time.realtimeSinceStartup >= end || std::chrono::steady_clock::now() > realEnd) return false;
            // Without a delivery to ask, every frame counts as idle and moves 0.25 s, even while a
            // POST is out.
            const bool inFlight = d && d->InFlight();
            engine.Frame(inFlight ? 0.00001f : 0.25f);
            std::this_thread::sleep_for(inFlight ? 500us : 100us);
        }
        return true;
    }

    // Notes the engine time of every request it passes on.
    class TimedClient final : public HttpClient {
    public:
        TimedClient(std::shared_ptr<HttpClient> inner, std::vector<double>& times)
            : inner(std::move(inner)), times(times) {}
        void Send(HttpRequest request, Done done) override {
            // Noted before the request is passed on, so the time is that of the send and not of
            // the answer.
            times.push_back(eng::Engine::Current().time.realtimeSinceStartup);
            inner->Send(std::move(request), std::move(done));
        }

    private:
        std::shared_ptr<HttpClient> inner;
        // A reference, so the vector must outlive this client. The fixture declares sends before
        // timed, and members are destroyed in reverse order.
        std::vector<double>& times;
    };

    sdktest::TempFolder folder;
    sdktest::FixedWallClock clock{sdktest::kMay1Noon};
    eng::Engine engine;
    std::shared_ptr<HttpClient> client = std::make_shared<CurlHttpClient>();
    bool online = true;
    std::vector<double> sends; // engine times of the requests sent through timed
    std::shared_ptr<HttpClient> timed = std::make_shared<TimedClient>(client, sends);
};

TEST_F(CollectorDeliveryTest, SendsBatchesOfJsonLinesWithIdsInOrder) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, "Ok."}; });
    CollectorDelivery d(Opts(server.Url("/?query=INSERT%20INTO%20events%20FORMAT%20JSONEachRow")), client);
    for (int i = 1; i <= 25; ++i) d.Push(Record(i));
    // Waits for the last answer to be handled too, so that no POST is still open when the requests
    // are counted.
    ASSERT_TRUE(RunUntil([&] { return d.Queue().Count() == 0 && !d.InFlight(); }, 300.0, &d));
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 3u) << "10 + 10 + 5";
    std::vector<Json> all;
    for (const auto& r : received) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.query, "query=INSERT INTO events FORMAT JSONEachRow");
        EXPECT_EQ(r.Header("Content-Type"), "application/x-ndjson");
        for (auto& l : Lines(r.body)) all.push_back(std::move(l));
    }
    ASSERT_EQ(all.size(), 25u);
    // Sequence numbers start at 1 while the index starts at 0: all[0] must carry seq 1 and an id
    // ending in -1. Comparing across the joined batches also shows that the numbering runs on from
    // one POST to the next.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(all[i]["record_id"], "0123456789abcdef-" + std::to_string(i + 1));
        EXPECT_EQ(all[i]["session_id"], "0123456789abcdef");
        EXPECT_EQ(all[i]["seq"], i + 1);
        EXPECT_EQ(all[i]["parameters"], "{\"level\":\"" + std::to_string(i + 1) + "\"}");
        std::vector<std::string> keys;
        for (const auto& [k, v] : all[i].items()) {
            keys.push_back(k);
            EXPECT_FALSE(v.is_object() || v.is_array()) << k << ": every value is a plain column";
        }
        // Compares the order as well as the names. ordered_json keeps keys as they were written,
        // so the three added columns must come before the pushed ones.
        EXPECT_EQ(keys, (std::vector<std::string>{"record_id", "session_id", "seq", "time", "user_id", "kind", "name",
                                                  "parameters"}));
    }
    // Opens the same file a second time, as a new start would, to see what is on disk and not just
    // what the live delivery holds in memory.
    EXPECT_EQ(RecordQueue(folder.File("delivery.queue"), {}, "Test").Count(), 0u) << "a restart sends nothing again";
}

TEST_F(CollectorDeliveryTest, FailuresBackOffDoublingUpTo64SecondsAndKeepTheRecords) {
    std::atomic<int> failing{9};
    sdktest::LoopbackHttpServer server([&](const auto&) {
        // The old value is tested before the decrement: 9 down to 1 gives nine answers of 500,
        // then 0 gives the first 200. Later calls go below zero and still answer 200. The counter
        // is atomic so that the handler can run on another thread than the test.
        return failing-- > 0 ? Reply{500, "no", "text/plain"} : Reply{200, "Ok."};
    });
    CollectorDelivery d(Opts(server.Url("/collect")), timed);
    eng::LogCapture log;
    d.Push(Record(1));
    ASSERT_TRUE(RunUntil([&] { return d.Queue().Count() == 0 && !d.InFlight(); }, 400.0, &d));
    ASSERT_EQ(server.Count(), 10);
    ASSERT_EQ(sends.size(), 10u);
    // Nine gaps between ten sends. The wait doubles from 1 s and stays at 64 s once it gets there.
    // Together they make 255 s of engine time, which fits the 400 s limit given above.
    const double expected[] = {1, 2, 4, 8, 16, 32, 64, 64, 64};
    // Frames step 0.25 s, so a wait can end up to one frame late; the tolerance of 0.3 s covers
    // that.
    for (size_t i = 1; i < sends.size(); ++i)
        EXPECT_NEAR(sends[i] - sends[i - 1], expected[i - 1], 0.3) << "wait before try " << i + 1;
    EXPECT_TRUE(log.Contains("Analytics delivery: POST http://127.0.0.1:" + std::to_string(server.Port()) +
                             "/collect answered HTTP 500; 1 record(s) kept, next try in 1 s"));
    EXPECT_TRUE(log.Contains("next try in 64 s"));
    EXPECT_TRUE(log.Contains("took 1 record(s) after 9 failed attempt(s)"));
    // Every try must repeat the same id, since that is how a collector can recognise a record it
    // already has.
    for (const auto& r : server.Received()) EXPECT_EQ(Lines(r.body).at(0)["record_id"], "0123456789abcdef-1");
}

// Without a Retry-After the wait for failure n is 2^(n-1) seconds, cut at 64: failure 3 waits 4 s
// and failure 40 waits 64 s. With one, the longer of the two counts: 30 s wins over 1 s, but 2 s
// does not shorten the 16 s of failure 5. The cap holds for the header too, so 3600 becomes 64.
TEST(CollectorBackoff, RetryAfterStretchesTheWaitWithinTheCap) {
    EXPECT_EQ(CollectorDelivery::BackoffSeconds(1, std::nullopt), 1.0);
    EXPECT_EQ(CollectorDelivery::BackoffSeconds(3, std::nullopt), 4.0);
    EXPECT_EQ(CollectorDelivery::BackoffSeconds(40, std::nullopt), 64.0);
    EXPECT_EQ(CollectorDelivery::BackoffSeconds(1, 30.0), 30.0);
    EXPECT_EQ(CollectorDelivery::BackoffSeconds(5, 2.0), 16.0);
    EXPECT_EQ(CollectorDelivery::BackoffSeconds(1, 3600.0), 64.0);
}

TEST_F(CollectorDeliveryTest, TooManyRequestsWaitsForRetryAfter) {
    std::atomic<int> calls{0};
    sdktest::LoopbackHttpServer server([&](const auto&) {
        // Only the first request sees the old value 0 and gets the 429; the second is accepted.
        return calls++ == 0 ? Reply{429, "", "text/plain", {{"Retry-After", "20"}}} : Reply{200, "Ok."};
    });
    CollectorDelivery d(Opts(server.Url("/c")), timed);
    d.Push(Record(1));
    ASSERT_TRUE(RunUntil([&] { return d.Queue().Count() == 0 && !d.InFlight(); }, 300.0, &d));
    ASSERT_EQ(sends.size(), 2u);
    // A first failure alone would wait 1 s, so a gap of 20 s can only come from the header.
    EXPECT_NEAR(sends[1] - sends[0], 20.0, 0.3);
}

TEST_F(CollectorDeliveryTest, NothingIsSentWhileOfflineAndAllOfItAfterwards) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, "Ok."}; });
    CollectorDelivery d(Opts(server.Url("/c")), client);
    // Set before the first push and the first frame, so no send can slip out while the flag is
    // still true.
    online = false;
    eng::LogCapture log;
    for (int i = 1; i <= 3; ++i) d.Push(Record(i));
    // Here running out of time is the expected result: 60 s of engine time pass, many times the
    // flush interval of 1 s, without a request.
    EXPECT_FALSE(RunUntil([&] { return server.Count() > 0; }, 60.0, &d));
    EXPECT_EQ(d.Queue().Count(), 3u);
    // Exactly one line, although about 240 frames ran offline: the pause is logged when it begins
    // and not at each frame.
    EXPECT_EQ(log.Count("Analytics delivery: paused while offline (3 record(s) kept)"), 1);
    online = true;
    ASSERT_TRUE(RunUntil([&] { return d.Queue().Count() == 0 && !d.InFlight(); }, 10.0, &d));
    EXPECT_TRUE(log.Contains("Analytics delivery: online again"));
    // Three records are below the batch size of 10, so they travel in one POST.
    ASSERT_EQ(server.Count(), 1);
    EXPECT_EQ(Lines(server.Received()[0].body).size(), 3u);
}

// Answers that must not count as delivered: the records stay queued for the next try.
TEST_F(CollectorDeliveryTest, RedirectsErrorsHugeAndSlowAnswersKeepTheRecords) {
    // Each case pairs an answer with the text its log must contain. The timeout defaults to 2 s,
    // and the slow case lowers it to 0.3 s to fail quickly. The 8 MB case answers 200 with 8388608
    // bytes, eight times the limit named in its message, so a good status alone does not count as
    // delivered.
    const struct {
        const char* name;
        Reply reply;
        const char* logged;
        double timeout = 2.0;
    } cases[] = {
        // Followed, a POST becomes a GET of another address that never sees the records.
        {"302", Reply{302, "", "text/plain", {{"Location", "/elsewhere"}}}, "answered HTTP 302"},
        {"301", Reply{301, "", "text/plain", {{"Location", "/elsewhere"}}}, "answered HTTP 301"},
        {"303", Reply{303, "", "text/plain", {{"Location", "/elsewhere"}}}, "answered HTTP 303"},
        {"307", Reply{307, "", "text/plain", {{"Location", "/elsewhere"}}}, "answered HTTP 307"},
        {"502", Reply{502, "bad gateway", "text/plain"}, "answered HTTP 502"},
        {"8 MB", Reply{200, std::string(8u << 20, 'x'), "text/plain"},
         "failed: the answer is longer than 1048576 bytes"},
        {"slow", Reply{200, "Ok.", "text/plain", {}, 10.0}, "timed out", 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdktest::LoopbackHttpServer server([&](const sdktest::LoopbackHttpServer::Request& r) {
            // The redirect target would answer 200. If a redirect were followed, the delivery
            // would look successful and the checks below would fail.
            return r.path == "/elsewhere" ? Reply{200, "Ok."} : c.reply;
        });
        CollectorDelivery::Options o = Opts(server.Url("/collect"));
        o.timeoutSeconds = c.timeout;
        // Each case leaves its record queued, so a shared file would hand that record to the next
        // case and spoil its count of 1.
        o.queueFile = folder.File(std::string("queue-") + c.name);
        CollectorDelivery d(o, client);
        eng::LogCapture log;
        d.Push(Record(1));
        // Stops after the first failure has been handled, with no further POST open when the queue
        // is inspected.
        ASSERT_TRUE(RunUntil([&] { return d.FailedAttempts() >= 1 && !d.InFlight(); }, 30.0, &d));
        server.ReleaseStalls();
        EXPECT_EQ(d.Queue().Count(), 1u);
        EXPECT_TRUE(log.Contains(c.logged)) << testing::PrintToString(log.Lines());
        for (const auto& r : server.Received()) EXPECT_EQ(r.path, "/collect") << "no redirect is followed";
    }
}

TEST_F(CollectorDeliveryTest, AQueuedLineDamagedIntoNoJsonObjectIsNotSent) {
    // The collector would refuse the whole batch for it, at every try.
    folder.Write("delivery.queue", "s-1\t{\"seq\":1}\ns-2\t{\"seq\":2\ns-3\t[3]\ns-4\t{\"seq\":4}\n");
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, "Ok."}; });
    // The capture must exist before the delivery, because the queue file is read, and its bad
    // lines reported, during construction.
    eng::LogCapture log;
    CollectorDelivery d(Opts(server.Url("/c")), client);
    // The two are s-2, which lacks its closing brace, and s-3, which is valid JSON but an array
    // and not an object.
    EXPECT_TRUE(log.Contains("2 unreadable line(s) left out"));
    d.Push(Record(5));
    ASSERT_TRUE(RunUntil([&] { return d.Queue().Count() == 0 && !d.InFlight(); }, 30.0, &d));
    ASSERT_EQ(server.Count(), 1);
    std::vector<std::string> ids;
    // The lines written by hand have no record_id, so their whole text identifies them; the pushed
    // record is known by its id.
    for (const Json& line : Lines(server.Received()[0].body))
        ids.push_back(line.contains("record_id") ? line["record_id"].get<std::string>() : line.dump());
    // Intact queued lines go out first and unchanged, in file order, followed by the new record.
    EXPECT_EQ(ids, (std::vector<std::string>{R"({"seq":1})", R"({"seq":4})", "0123456789abcdef-1"}));
}

TEST_F(CollectorDeliveryTest, TransportFailuresAreRetriedToo) {
    CollectorDelivery d(Opts("http://127.0.0.1:" + std::to_string(sdktest::LoopbackHttpServer::RefusingPort()) + "/c"),
                        client);
    eng::LogCapture log;
    d.Push(Record(1));
    // Two failures prove that a retry took place; a single one would only show that the first POST
    // failed.
    ASSERT_TRUE(RunUntil([&] { return d.FailedAttempts() >= 2; }, 30.0, &d));
    EXPECT_TRUE(log.Contains("failed:"));
    EXPECT_EQ(d.Queue().Count(), 1u);
}

TEST_F(CollectorDeliveryTest, AFlushAtQuitSendsWhatIsLeftOrGivesUpAfterOneFailure) {
    sdktest::LoopbackHttpServer server([](const auto&) { return Reply{200, "Ok."}; });
    {
        CollectorDelivery d(Opts(server.Url("/c")), client);
        // At 10 records a batch this needs three POSTs, so one Flush has to carry on after the
        // first answer.
        for (int i = 1; i <= 25; ++i) d.Push(Record(i));
        d.Flush(5.0); // no frames run: the program is ending
        EXPECT_EQ(d.Queue().Count(), 0u);
    }
    int lines = 0;
    for (const auto& r : server.Received()) lines += static_cast<int>(Lines(r.body).size());
    EXPECT_EQ(lines, 25);

    sdktest::TempFolder other;
    CollectorDelivery::Options o =
        Opts("http://127.0.0.1:" + std::to_string(sdktest::LoopbackHttpServer::RefusingPort()) + "/c");
    // A queue file of its own keeps this delivery apart from the one the first half used.
    o.queueFile = other.File("q");
    CollectorDelivery down(o, client);
    down.Push(Record(1));
    eng::LogCapture log;
    // Real time is measured because no frames run here and engine time would stand still.
    const auto start = std::chrono::steady_clock::now();
    down.Flush(5.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "one failure ends the wait";
    EXPECT_EQ(down.Queue().Count(), 1u);
    EXPECT_TRUE(log.Contains("1 record(s) stay queued for the next start"));
}

// The kill tests fork before any thread exists in this process, so the child
// is an ordinary single-threaded process that makes its own.
constexpr int kRecords = 40;

// Child: queue the records, and either die at once or send and die while the
// POST is in the air. Never returns.
[[noreturn]] void ChildQueuesAndIsKilled(const std::string& queueFile, const std::string& url, bool send) {
    // Keeps the child's log lines out of the parent's test output.
    eng::Log::SetQuiet(true);
    eng::Engine engine;
    auto client = std::make_shared<CurlHttpClient>();
    CollectorDelivery::Options o;
    o.name = "Analytics";
    o.url = url;
    o.queueFile = queueFile;
    // With 40 records this makes the first POST carry 15, the number the parent checks for.
    o.batchRecords = 15;
    // Zero lets a batch go out as soon as frames run; an hour rules out a timed flush before the
    // child dies.
    o.flushSeconds = send ? 0.0 : 3600.0;
    o.sessionId = "child00000000000";
    CollectorDelivery d(o, client);
    for (int i = 1; i <= kRecords; ++i) d.Push(Record(i));
    // SIGKILL cannot be caught and runs no destructors, so only what Push has already put into the
    // file survives.
    if (!send) ::raise(SIGKILL);
    // At 1 ms or more a frame this lasts at least 5 s. A child that is still alive afterwards
    // leaves with status 3, which the parent's check for a death by signal rejects.
    for (int i = 0; i < 5000; ++i) { // the parent kills it once the POST has arrived
        engine.Frame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    ::_exit(3);
}

// Reads one request from a listening socket: true once its whole body is in.
bool TakeOneRequest(int listener, std::string& request) {
    pollfd p{listener, POLLIN, 0};
    // Waits at most 10 s for a connection, so a child that never connects fails the test instead
    // of hanging it.
    if (::poll(&p, 1, 10000) != 1) return false;
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return false;
    char buf[65536];
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 100) == 1) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // Zero means the peer closed the connection and a negative value is an error; both end
            // the read before the request is complete.
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // Searches all the bytes so far, because the headers may arrive split over several reads.
        // "Content-Length: " is 16 characters long and stoul stops at the line end after the
        // digits. With the blank line found at 100 and a length of 50, the request is complete at
        // 154 bytes.
        const size_t head = request.find("\r\n\r\n");
        const size_t length = request.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos &&
            request.size() >= head + 4 + std::stoul(request.substr(length + 16))) {
            ::close(fd); // no answer: the child is killed before it gets one
            return true;
        }
    }
    ::close(fd);
    return false;
}

// After the kill: a fresh start on the same queue delivers to a real collector.
std::vector<Json> DeliverAfterRestart(const std::string& queueFile, const std::shared_ptr<HttpClient>& client) {
    // Returns the lines of all requests joined in order of arrival, so the callers can check order
    // as well as content.
    sdktest::LoopbackHttpServer collector([](const auto&) { return Reply{200, "Ok."}; });
    eng::Engine engine;
    CollectorDelivery::Options o;
    o.name = "Analytics";
    o.url = collector.Url("/c");
    o.queueFile = queueFile;
    o.flushSeconds = 0.0;
    // Differs from the child's session id, so the callers can tell the records of the two runs
    // apart.
    o.sessionId = "after00000000000";
    CollectorDelivery d(o, client);
    // Counted before the first push and frame, so this is exactly what the constructor read from
    // the file.
    EXPECT_EQ(d.Queue().Count(), static_cast<size_t>(kRecords)) << "every queued record survived the kill";
    d.Push(Json{{"kind", "event"}, {"name", "after_restart"}});
    const auto end = std::chrono::steady_clock::now() + 10s;
    // If 10 s run out, the loop just ends, and the callers' checks on the returned records show
    // what did not arrive.
    while ((d.Queue().Count() > 0 || d.InFlight()) && std::chrono::steady_clock::now() < end) {
        engine.Frame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    std::vector<Json> all;
    for (const auto& r : collector.Received())
        for (auto& l : Lines(r.body)) all.push_back(std::move(l));
    return all;
}

// The ids the child's records must have, numbered from 1 to kRecords in the order they were
// pushed.
std::set<std::string> ChildIds() {
    std::set<std::string> ids;
    for (int i = 1; i <= kRecords; ++i) ids.insert("child00000000000-" + std::to_string(i));
    return ids;
}

TEST(CollectorDeliveryKill, RecordsQueuedBeforeAKillArriveExactlyOnceAfterRestart) {
    sdktest::TempFolder folder;
    const std::string queue = folder.File("delivery.queue");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never returns from this call; otherwise it would carry on with the parent's half
    // of the test.
    if (child == 0) ChildQueuesAndIsKilled(queue, "http://127.0.0.1:9/never", false);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the child died from the intended signal and did not exit or crash earlier, which
    // would make the records in the file meaningless.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const auto all = DeliverAfterRestart(queue, std::make_shared<CurlHttpClient>());
    // A multiset keeps repeated ids. The comparison as a set finds missing or foreign ids, and the
    // size then finds duplicates.
    std::multiset<std::string> ids;
    for (const auto& l : all)
        if (l["session_id"] == "child00000000000") ids.insert(l["record_id"].get<std::string>());
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), ChildIds());
    EXPECT_EQ(ids.size(), static_cast<size_t>(kRecords)) << "none twice";
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["name"], "after_restart") << "the earlier run's records go first";
}

TEST(CollectorDeliveryKill, ABatchWhoseAnswerWasLostIsSentAgainWithTheSameIds) {
    sdktest::TempFolder folder;
    const std::string queue = folder.File("delivery.queue");
    // A listener that takes the POST and never answers; no thread is started before the fork.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one at bind. getsockname then writes
    // the chosen port back into addr for the URL.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening before the fork means the child's connection is taken into the backlog even if the
    // parent has not reached accept yet.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/c";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ChildQueuesAndIsKilled(queue, url, true);
    std::string request;
    // The result is only kept here. An ASSERT would return at once and leave the child running and
    // the socket open, so it waits until both are dealt with.
    const bool got = TakeOneRequest(listener, request);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(listener);
    ASSERT_TRUE(got) << "the child's POST never arrived";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The body starts after the 4 characters of the blank line that ends the headers.
    const auto firstBatch = Lines(request.substr(request.find("\r\n\r\n") + 4));
    ASSERT_EQ(firstBatch.size(), 15u);

    // The child got no answer for its first 15 records, so they are still in the file and all 40
    // are sent by the restarted run.
    const auto all = DeliverAfterRestart(queue, std::make_shared<CurlHttpClient>());
    std::multiset<std::string> ids;
    for (const auto& l : all)
        if (l["session_id"] == "child00000000000") ids.insert(l["record_id"].get<std::string>());
    EXPECT_EQ(ids.size(), static_cast<size_t>(kRecords)) << "each record once from the restarted run";
    // The lost batch arrived twice in all, with the same ids: the collector keeps one of each.
    std::set<std::string> seen(ids.begin(), ids.end());
    for (const auto& l : firstBatch) EXPECT_TRUE(seen.count(l["record_id"].get<std::string>())) << l.dump();
    // Makes seen the union of both deliveries. If it still equals the 40 expected ids, the
    // repeated sending has created no new ones.
    for (const auto& l : firstBatch) seen.insert(l["record_id"].get<std::string>());
    EXPECT_EQ(seen, ChildIds());
}

} // namespace
