// Delivery from a queue kept in a key-value storage (the page's localStorage):
// what the collector's answers, a reload, the bound and a damaged store do to it.
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/store/KeyedQueueBackend.h"
#include "sdk/CollectorDelivery.h"
#include "sdk/RecordQueue.h"
#include "tests/engine/store/FakeKeyValueStorage.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace sdk;
using Json = nlohmann::ordered_json;
using storetest::FakeKeyValueStorage;
using storetest::FakeStorageState;

// Builds a new backend each time, while the stored entries live in the shared state. Opening a
// second one therefore acts like a page that finds what the last one left.
std::unique_ptr<eng::QueueBackend> Backend(const std::shared_ptr<FakeStorageState>& state) {
    return std::make_unique<eng::KeyedQueueBackend>(std::make_unique<FakeKeyValueStorage>(state), "q",
                                                    "Analytics queue");
}

std::vector<std::string> Ids(const RecordQueue& q) {
    std::vector<std::string> out;
    for (const auto* r : q.Oldest(1000000, 1u << 30)) out.push_back(r->id);
    return out;
}

// Holds every request until the test answers it.
class HeldCollector final : public HttpClient {
public:
    // The request together with the callback that will report its answer to the delivery.
    struct Held {
        HttpRequest request;
        Done done;
    };
    void Send(HttpRequest request, Done done) override { held.push_back({std::move(request), std::move(done)}); }

    // Answers the oldest request; the record ids it carried.
    std::vector<std::string> Answer(const HttpResponse& response) {
        // A request must be held, which is why the tests assert Sent() first. It is taken off the
        // list before its callback runs, because the callback may send again and add to that list.
        Held h = std::move(held.front());
        held.erase(held.begin());
        std::vector<std::string> ids;
        size_t start = 0;
        while (start < h.request.body.size()) {
            const size_t end = h.request.body.find('\n', start);
            // The body has one JSON record per line, each ended by a newline; its record_id is
            // collected in the order sent.
            ids.push_back(Json::parse(h.request.body.substr(start, end - start))["record_id"].get<std::string>());
            start = end + 1;
        }
        h.done(response);
        return ids;
    }
    std::vector<Held> held;
};

HttpResponse Status(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

// Sets an error and leaves the status at its default, so no answer from a server is involved.
HttpResponse Unreachable() {
    HttpResponse r;
    r.error = "connection refused";
    return r;
}

class StoredQueueDelivery : public ::testing::Test {
protected:
    // One start of the page: a new session over the same storage.
    std::unique_ptr<CollectorDelivery> Start(const std::string& session) {
        CollectorDelivery::Options o;
        o.name = "Analytics";
        o.url = "http://127.0.0.1:9/collect";
        // Called again for each start, so each delivery gets its own backend over the same stored
        // entries.
        o.queueBackend = [this] { return Backend(state); };
        // More than these tests ever have waiting, so one request carries the whole queue and its
        // ids can be compared as one list.
        o.batchRecords = 10;
        o.flushSeconds = 1.0;
        // Ids are built from this and a counter, such as s1-1. A different session per start keeps
        // new records apart from those left by an earlier page.
        o.sessionId = session;
        // Reads the fixture's flag on each call, so a test can hand the right to deliver to a page
        // that is already running.
        o.mayDeliver = [this] { return mayDeliver; };
        return std::make_unique<CollectorDelivery>(std::move(o), collector);
    }

    // Steps frames until the collector holds a request or 100 s pass.
    bool Sent() {
        // Returns at once if a request is already held. The long limit leaves time for the waits
        // between retries after a refusal.
        for (int i = 0; i < 400 && collector->held.empty(); ++i) engine.Frame(0.25f);
        return !collector->held.empty();
    }

    size_t StoredEntries() const {
        size_t n = 0;
        // rfind with position 0 tests for a prefix. Keys starting with "q." count, except the
        // "q.corrupt-" ones, which hold damaged text that was set aside.
        for (const auto& [k, v] : state->items) n += k.rfind("q.corrupt-", 0) != 0 && k.rfind("q.", 0) == 0;
        return n;
    }

    // Belongs to the fixture and not to a page, so it survives when a test destroys one page and
    // starts the next.
    std::shared_ptr<FakeStorageState> state = std::make_shared<FakeStorageState>();
    std::shared_ptr<HeldCollector> collector = std::make_shared<HeldCollector>();
    bool mayDeliver = true;
    eng::Engine engine;
};

TEST_F(StoredQueueDelivery, ARecordLeavesTheStorageOnlyWhenTheCollectorTookIt) {
    auto page = Start("s1");
    for (int i = 0; i < 3; ++i) page->Push(Json{{"kind", "event"}, {"name", "level_status"}});
    EXPECT_EQ(StoredEntries(), 3u) << "stored as they are queued";
    const std::vector<std::string> all = {"s1-1", "s1-2", "s1-3"};
    struct Refusal {
        const char* name;
        HttpResponse response;
    };
    // Each answer is a refusal, and even the 400 does not discard the batch. Every round must
    // bring the same three ids again, in the same order.
    for (const auto& r : {Refusal{"unreachable", Unreachable()}, Refusal{"server error", Status(500)},
                          Refusal{"bad request", Status(400)}, Refusal{"too many requests", Status(429)}}) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(Sent());
        EXPECT_EQ(collector->Answer(r.response), all);
        EXPECT_EQ(StoredEntries(), 3u) << "a refused batch stays stored";
    }
    // The page is reloaded while the collector is down: the new page has all three, with their ids.
    page.reset();
    // The first page is destroyed before the second starts, so the three records can only have
    // come from the storage.
    page = Start("s2");
    EXPECT_EQ(Ids(page->Queue()), all);
    page->Push(Json{{"kind", "event"}});
    ASSERT_TRUE(Sent());
    // The new session counts from 1 again, but its prefix keeps s2-1 distinct from s1-1. Older
    // records go first and keep the ids they were given.
    EXPECT_EQ(collector->Answer(Status(204)), (std::vector<std::string>{"s1-1", "s1-2", "s1-3", "s2-1"}));
    EXPECT_EQ(StoredEntries(), 0u);
    EXPECT_EQ(page->Queue().Count(), 0u);
    page.reset();
    page = Start("s3");
    EXPECT_EQ(page->Queue().Count(), 0u) << "nothing accepted is sent again";
    // Ten seconds, ten times the flush interval, so a record that was still waiting would have
    // been sent.
    for (int i = 0; i < 40; ++i) engine.Frame(0.25f);
    EXPECT_TRUE(collector->held.empty());
}

TEST_F(StoredQueueDelivery, ATabWithoutTheGameKeepsItsHandsOffTheQueue) {
    // Two records stored by some other session, under the queue's own keys.
    state->items = {{"q.1", "a-1\t{\"record_id\":\"a-1\"}"}, {"q.2", "a-2\t{\"record_id\":\"a-2\"}"}};
    mayDeliver = false;
    state->heldBack = true;
    eng::LogCapture log;
    auto tab = Start("b");
    tab->Push(Json{{"kind", "event"}});
    for (int i = 0; i < 40; ++i) engine.Frame(0.25f);
    EXPECT_TRUE(collector->held.empty()) << "the other tab delivers these";
    // The tab's own record is not among the entries: it waits in memory and the stored two are
    // left as they were.
    EXPECT_EQ(StoredEntries(), 2u);
    // The notice comes once, although the tab had 10 s in which to repeat it.
    EXPECT_EQ(log.Count("another instance delivers"), 1);
    // The tab gets the game: it delivers, its held-back record included.
    mayDeliver = true;
    state->heldBack = false;
    ASSERT_TRUE(Sent());
    // The stored records go out first and the tab's own comes last, all in one batch.
    EXPECT_EQ(collector->Answer(Status(200)), (std::vector<std::string>{"a-1", "a-2", "b-1"}));
    EXPECT_EQ(StoredEntries(), 0u);
}

TEST(StoredRecordQueue, OverTheBoundTheOldestGoWithOneLineAndStayGone) {
    auto state = std::make_shared<FakeStorageState>();
    eng::LogCapture log;
    {
        RecordQueue q(Backend(state), {3, 1000}, "Analytics");
        // With room for three, the last three pushes drop r1, r2 and r3 in turn. The log still has
        // one line for them.
        for (int i = 1; i <= 6; ++i) q.Push("r" + std::to_string(i), "{}");
        EXPECT_EQ(Ids(q), (std::vector<std::string>{"r4", "r5", "r6"}));
    }
    EXPECT_EQ(log.Count("dropped the oldest record"), 1);
    EXPECT_EQ(state->items.size(), 3u) << "the dropped records left the storage";
    // A smaller bound at the next start (the page's byte bound) drops the oldest of what was kept.
    RecordQueue smaller(Backend(state), {2, 1000}, "Analytics");
    EXPECT_EQ(Ids(smaller), (std::vector<std::string>{"r5", "r6"}));
    // Opening with the larger bound again finds two records and not three, so r4 had left the
    // storage and was not merely hidden by the smaller bound.
    EXPECT_EQ(RecordQueue(Backend(state), {3, 1000}, "Analytics").Count(), 2u);
}

TEST(StoredRecordQueue, ADamagedStoreIsLoggedAndSetAsideAndTheRestGoesOut) {
    auto state = std::make_shared<FakeStorageState>();
    // Four of the six entries are bad. The text under "q.zz" is well formed, but its key does not
    // end in a number, so it is left out with the rest.
    state->items = {{"q.1", "a-1\t{\"kind\":\"event\"}"},
                    {"q.2", "a-2\t{\"kind\":"}, // cut short
                    {"q.3", "a-3\t[1,2]"},      // JSON, not a record
                    {"q.4", "garbage"},         // no id
                    {"q.zz", "a-9\t{}"},        // not one of the queue's keys
                    {"q.5", "a-5\t{\"kind\":\"event\"}"}};
    eng::LogCapture log;
    RecordQueue q(Backend(state), {}, "Analytics");
    EXPECT_EQ(Ids(q), (std::vector<std::string>{"a-1", "a-5"}));
    EXPECT_TRUE(log.Contains(
        "Analytics queue: fake storage \"q.<n>\": 4 unreadable line(s) left out; kept aside as q.corrupt-"))
        << (log.Lines().empty() ? "" : log.Lines().front());
    // Marks both readable records done, so whatever is left in the storage is no longer part of
    // the queue.
    q.DoneThrough(q.Oldest(10, 1000).back()->ordinal);
    size_t kept = 0;
    for (const auto& [k, v] : state->items) kept += k.rfind("q.corrupt-", 0) == 0;
    // The four bad entries are gathered under a single key, and their original keys are gone, as
    // the total of one shows.
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(state->items.size(), 1u) << "only the set-aside text is left";
}

} // namespace
