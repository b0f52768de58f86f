#pragma once
#include "sdk/HttpClient.h"
#include "sdk/RecordQueue.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sdk {

// Delivers records to an HTTP collector: each record gets an id, a session and
// a sequence number, waits in a persistent queue, and goes out in batches of
// newline-delimited JSON by POST (the form ClickHouse reads as JSONEachRow).
// A 2xx answer ends the batch; anything else keeps it and tries again after
// 1, 2, 4 … 64 seconds (at least a 429's or 503's Retry-After, at most 64).
// Nothing is sent while the device is offline. A record whose answer was lost
// (a crash mid-POST) is sent again with the same id, so the collector can drop
// the duplicate. Main thread only.
class CollectorDelivery {
public:
    static constexpr double kMaxBackoffSeconds = 64.0;
    static constexpr double kOfflinePollSeconds = 2.0;

    struct Options {
        std::string name; // whose records, in log lines ("Analytics")
        std::string url;
        std::string queueFile;
        // Where the queue is kept instead of queueFile (the page's storage).
        std::function<std::unique_ptr<eng::QueueBackend>()> queueBackend;
        RecordQueue::Limits limits;
        size_t batchRecords = 500;
        size_t batchBytes = 1024 * 1024;
        double flushSeconds = 5.0; // a new record waits this long for others to share its POST
        double timeoutSeconds = 10.0;
        std::string sessionId;        // one per start of the game
        std::string idPrefix;         // keeps the ids of two deliveries in one session apart
        std::function<bool()> online; // unset means always online
        // False while another instance delivers the same queue (another tab of the page); unset means always.
        std::function<bool()> mayDeliver;
    };

    CollectorDelivery(Options options, std::shared_ptr<HttpClient> client);
    ~CollectorDelivery();
    CollectorDelivery(const CollectorDelivery&) = delete;
    CollectorDelivery& operator=(const CollectorDelivery&) = delete;

    // Puts record_id, session_id and seq in front of the record's own fields and queues it.
    void Push(const nlohmann::ordered_json& record);

    // Sends what is queued and waits for it, at most maxSeconds, for a program that
    // is about to end; one failure ends it. What is not sent stays queued.
    void Flush(double maxSeconds);

    const RecordQueue& Queue() const { return queue; }
    int FailedAttempts() const { return failures; }
    bool InFlight() const { return inFlight; }

    // The wait after the given number of failures in a row.
    static double BackoffSeconds(int failures, std::optional<double> retryAfter);
    // 16 random lowercase hexadecimal characters.
    static std::string NewSessionId();

private:
    void Schedule(double seconds);
    void Send();
    void Answer(uint64_t through, size_t count, const HttpResponse& response);

    Options options;
    std::shared_ptr<HttpClient> client;
    RecordQueue queue;
    uint64_t seq = 0;
    int failures = 0;
    bool timerPending = false;
    bool inFlight = false;
    bool paused = false;
    bool yielding = false;
    bool flushing = false;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace sdk
