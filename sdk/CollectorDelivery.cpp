/*
 * Sends records to a collector in batches, one POST at a time. Push queues a record and sets a
 * timer; the timer runs Send, which posts the oldest records; Answer then removes them from the
 * queue or sets the timer for another try. The flags timerPending and inFlight keep a second timer
 * or request from starting. Flush runs the same Send and Answer steps in a blocking loop, with new
 * timers turned off.
 */
#include "sdk/CollectorDelivery.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/HttpRemoteConfig.h"
#include "sdk/Scheduler.h"
#include "sdk/WallClock.h"
#include <algorithm>
#include <cmath>
#include <chrono>
#include <random>
#include <thread>
#include <sstream>

namespace sdk {

namespace {

// Rounds to one decimal for the log: 2.34 gives "2.3" and 64.0 gives "64".
std::string SecondsText(double s) {
    std::ostringstream text;
    text << std::round(s * 10.0) / 10.0;
    return text.str();
}

} // namespace

// The queue is built from the member options, because o has been moved from by then. This needs
// options to be declared before queue in the class.
CollectorDelivery::CollectorDelivery(Options o, std::shared_ptr<HttpClient> c)
    : options(std::move(o)), client(std::move(c)),
      queue(options.queueBackend ? options.queueBackend()
                                 : RecordQueue::InFile(options.queueFile, options.limits, options.name),
            options.limits, options.name) {
    // What an earlier run left goes out with the first record of this one: the services
    // start before the engine, whose frames carry the timers.
}

CollectorDelivery::~CollectorDelivery() = default;

std::string CollectorDelivery::NewSessionId() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(16, '0');
    for (size_t i = 0; i < id.size(); i += 8) {
        // One 32-bit draw gives eight digits of four bits each, so two draws fill the 16.
        uint32_t bits = device();
        for (size_t k = 0; k < 8; ++k, bits >>= 4) id[i + k] = kHex[bits & 0xFu];
    }
    return id;
}

double CollectorDelivery::BackoffSeconds(int failures, std::optional<double> retryAfter) {
    const int n = std::clamp(failures, 1, 16);
    // The clamp keeps the exponent small: 1 failure waits 1 s, 4 wait 8 s, and 7 or more wait 64
    // s.
    double wait = std::min(kMaxBackoffSeconds, std::ldexp(1.0, n - 1));
    // A Retry-After can lengthen the wait but not shorten it: after 3 failures, 10 gives 10 s, 2
    // still gives 4 s, and 300 is cut to 64 s.
    if (retryAfter) wait = std::max(wait, *retryAfter);
    return std::min(wait, kMaxBackoffSeconds);
}

void CollectorDelivery::Push(const nlohmann::ordered_json& record) {
    const std::string id = options.sessionId + "-" + options.idPrefix + std::to_string(++seq);
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["record_id"] = id;
    line["session_id"] = options.sessionId;
    line["seq"] = seq;
    for (const auto& [key, value] : record.items()) line[key] = value;
    // Without indentation the dump stays on one line, which the body format needs. The replace
    // handler swaps invalid UTF-8 for a substitute character where the default would throw.
    queue.Push(id, line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // With a request under way no timer is needed here, since Answer schedules what follows.
    if (!timerPending && !inFlight) Schedule(queue.Count() >= options.batchRecords ? 0.0 : options.flushSeconds);
}

void CollectorDelivery::Schedule(double seconds) {
    if (timerPending || flushing) return;
    timerPending = true;
    // The timer may fire after this object is gone. The expired token then stops the callback
    // before it touches a member.
    std::weak_ptr<int> token = alive;
    Scheduler::After(seconds, [this, token] {
        if (token.expired()) return;
        // Cleared before Send, which may call Schedule again; with the flag still set that call
        // would do nothing.
        timerPending = false;
        Send();
    });
}

void CollectorDelivery::Flush(double maxSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    // Failures from before the flush do not count against it, so a delivery that is backing off
    // still gets a try at once.
    const int failuresBefore = failures;
    flushing = true;
    while ((queue.Count() > 0 || inFlight) && std::chrono::steady_clock::now() < end) {
        if (!inFlight) {
            if (failures > failuresBefore || (options.online && !options.online())) break;
            if (options.mayDeliver && !options.mayDeliver()) break;
            Send();
        }
        // This loop blocks the main thread, so it must drain the queue itself for answers posted
        // there to arrive and clear inFlight.
        eng::MainThreadQueue::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    flushing = false;
    if (queue.Count() > 0)
        eng::Log::Info(options.name + " delivery: " + std::to_string(queue.Count()) +
                       " record(s) stay queued for the next start");
}

void CollectorDelivery::Send() {
    if (inFlight || queue.Count() == 0) return;
    if (options.online && !options.online()) {
        // Being offline is not counted as a failure; Send looks again every 2 seconds, and paused
        // keeps the message from being logged each time.
        if (!paused)
            eng::Log::Info(options.name + " delivery: paused while offline (" + std::to_string(queue.Count()) +
                           " record(s) kept)");
        paused = true;
        Schedule(kOfflinePollSeconds);
        return;
    }
    if (paused) eng::Log::Info(options.name + " delivery: online again");
    paused = false;
    if (options.mayDeliver && !options.mayDeliver()) {
        if (!yielding)
            eng::Log::Info(options.name + " delivery: another instance delivers (" + std::to_string(queue.Count()) +
                           " record(s) kept)");
        yielding = true;
        Schedule(kOfflinePollSeconds);
        return;
    }
    if (yielding) eng::Log::Info(options.name + " delivery: this instance delivers again");
    yielding = false;
    const auto batch = queue.Oldest(options.batchRecords, options.batchBytes);
    HttpRequest request;
    request.method = "POST";
    request.url = options.url;
    request.timeoutSeconds = options.timeoutSeconds;
    request.headers.emplace_back("Content-Type", "application/x-ndjson");
    for (const RecordQueue::Record* r : batch) request.body.append(r->text).append(1, '\n');
    // The answer gets the last ordinal and the count, not the record pointers, because Push can
    // change the queue while the request runs.
    const uint64_t through = batch.back()->ordinal;
    const size_t count = batch.size();
    // Set before the call, so a client that answers immediately has the flag cleared by Answer and
    // not set again afterwards.
    inFlight = true;
    if (eng::Engine::HasCurrent()) eng::Engine::Current().GetSystem<eng::MainThreadQueue>();
    std::weak_ptr<int> token = alive;
    client->Send(std::move(request), [this, token, through, count](const HttpResponse& response) {
        if (!token.expired()) Answer(through, count, response);
    });
}

void CollectorDelivery::Answer(uint64_t through, size_t count, const HttpResponse& r) {
    inFlight = false;
    const std::string url = HttpClient::LoggedUrl(options.url);
    if (r.status >= 200 && r.status < 300) {
        if (failures > 0)
            eng::Log::Info(options.name + " delivery: " + url + " took " + std::to_string(count) + " record(s) after " +
                           std::to_string(failures) + " failed attempt(s)");
        failures = 0;
        queue.DoneThrough(through);
        // A full batch still waiting goes out without delay; a smaller rest waits for more
        // records.
        if (queue.Count() > 0) Schedule(queue.Count() >= options.batchRecords ? 0.0 : options.flushSeconds);
        return;
    }
    ++failures;
    std::optional<double> retryAfter;
    if (r.status == 429 || r.status == 503)
        if (const std::string* h = r.Header("retry-after"))
            retryAfter = HttpRemoteConfig::RetryAfterSeconds(*h, WallClock::Now());
    const double wait = BackoffSeconds(failures, retryAfter);
    std::string what;
    // Status 0 means that no HTTP answer came, so the reason is in timedOut or error.
    if (r.status != 0) what = "answered HTTP " + std::to_string(r.status);
    else if (r.timedOut) what = "timed out";
    else what = "failed: " + r.error;
    eng::Log::Warning(options.name + " delivery: POST " + url + " " + what + "; " + std::to_string(queue.Count()) +
                      " record(s) kept, next try in " + SecondsText(wait) + " s");
    Schedule(wait);
}

} // namespace sdk
