/*
 * Gives tests a real HTTP server whose answers come from a function they supply. One thread
 * listens, while a watchdog thread waits for the destructor or the time limit and then stops the
 * server. An accepted request is recorded, passed to the handler and, if the reply asks for it,
 * stalled before it is answered. One mutex guards the record, the handler and the two flags, and
 * one condition variable wakes both the watchdog and the stalled requests.
 */
#pragma once
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sdktest {

// An HTTP server on 127.0.0.1 and a free port, for the network services'
// tests. Bounded: it answers at most maxRequests requests (later ones get 503)
// and stops by itself after maxSeconds, so a faulty test cannot hang the suite.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method, path, query, body;
        std::vector<std::pair<std::string, std::string>> headers;
        // Compares names without regard to case, as HTTP does, and returns the first match. A
        // missing header and an empty one both give an empty string.
        std::string Header(const std::string& name) const {
            for (const auto& [k, v] : headers)
                if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
            return {};
        }
    };
    struct Reply {
        // Not explicit and with defaults throughout, so a handler can return a bare status such as
        // 204 or a braced list.
        Reply(int status = 200, std::string body = {}, std::string contentType = "application/json",
              std::vector<std::pair<std::string, std::string>> headers = {}, double stallSeconds = 0.0)
            : status(status), body(std::move(body)), contentType(std::move(contentType)), headers(std::move(headers)),
              stallSeconds(stallSeconds) {}
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        double stallSeconds = 0.0; // waits this long (or until the server stops) before answering
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHttpServer(Handler handler, int maxRequests = 200, double maxSeconds = 30.0)
        : handler(std::move(handler)), maxRequests(maxRequests) {
        auto serve = [this](const httplib::Request& in, httplib::Response& out) { Serve(in, out); };
        server.Get(".*", serve);
        server.Post(".*", serve);
        server.set_keep_alive_max_count(1); // one request per connection: stopping never waits on an idle one
        // Binding happens before the listening thread starts, so the port is known at once. A
        // failed bind gives a port that is not positive, and the wait at the end of the
        // constructor is then skipped instead of lasting forever.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        watchdog = std::thread([this, maxSeconds] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate matters because ReleaseStalls notifies the same variable, and that
            // must not end the watchdog's wait.
            wake.wait_for(lock, std::chrono::duration<double>(maxSeconds), [this] { return stopping; });
            // After a timeout nobody else has set this; stalled requests need it to stop waiting.
            stopping = true;
            wake.notify_all();
            // Stalled handlers must take the mutex again to finish, so it is let go before the
            // server is stopped.
            lock.unlock();
            server.stop();
        });
        while (!server.is_running() && port > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttpServer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // The watchdog calls stop(), which makes the listening thread return, so it is joined
        // first and the listener after it.
        watchdog.join();
        thread.join();
    }
    // Both threads and the routes hold this, so the object has to stay where it was built.
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Returns a copy, because server threads may add to the list while the test reads it.
    std::vector<Request> Received() const {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    // Requests turned away with 503 are not counted.
    int Count() const {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(received.size());
    }
    // Ends every stall now and answers stalls to come at once.
    void ReleaseStalls() {
        {
            // Set under the mutex so that a request between testing the flag and going to sleep
            // cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        wake.notify_all();
    }
    // Applies to requests that have yet to pick up their handler; one already past that point
    // finishes with its own copy.
    void SetHandler(Handler h) {
        std::lock_guard<std::mutex> lock(mutex);
        handler = std::move(h);
    }

    // A port on 127.0.0.1 that nothing listens on: connecting is refused.
    static int RefusingPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one. getsockname then reads the choice back, and 0
        // is returned if either call fails.
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        int got = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            got = ntohs(addr.sin_port);
        ::close(fd); // bound but never listened: the port stays free and refuses
        return got;
    }

private:
    void Serve(const httplib::Request& in, httplib::Response& out) {
        Request r;
        r.method = in.method;
        r.path = in.path;
        r.body = in.body;
        for (const auto& [k, v] : in.headers) r.headers.emplace_back(k, v);
        // Rebuilt from the parsed parameters, for instance "x=1&y=2". httplib has already decoded
        // them, so the text can differ from what was on the wire.
        for (const auto& [k, v] : in.params) r.query += (r.query.empty() ? "" : "&") + k + "=" + v;
        Handler h;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Checked and recorded under one lock, so simultaneous requests cannot take the list
            // past maxRequests.
            if (static_cast<int>(received.size()) >= maxRequests) {
                out.status = 503;
                return;
            }
            received.push_back(r);
            // The handler is copied here and called after the lock is gone, so it may itself use
            // Count, SetHandler or ReleaseStalls without a deadlock.
            h = handler;
        }
        const Reply reply = h ? h(r) : Reply{404, "", "text/plain", {}, 0.0};
        if (reply.stallSeconds > 0.0) {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait_for(lock, std::chrono::duration<double>(reply.stallSeconds),
                          [this] { return stopping || released; });
        }
        out.status = reply.status;
        for (const auto& [k, v] : reply.headers) out.set_header(k, v);
        out.set_content(reply.body, reply.contentType);
    }

    Handler handler;
    int maxRequests;
    httplib::Server server;
    int port = -1;
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Set by the destructor or the watchdog. It ends the watchdog's wait and the stalls, whereas
    // released ends just the stalls.
    bool stopping = false;
    bool released = false;
    std::vector<Request> received;
    std::thread thread, watchdog;
};

} // namespace sdktest
