// Desktop only: the page uses the browser's fetch (FetchHttpClient).
#if !defined(__EMSCRIPTEN__)
#include "sdk/CurlHttpClient.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <vector>

namespace sdk {

namespace {

// Holds one request from Send to its answer. curl keeps raw pointers to this object, its body and
// its error buffer, so it must not move in memory; that is why it is held by unique_ptr.
struct Transfer {
    HttpRequest request;
    HttpClient::Done done;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool tooLong = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // A started handle must have left the multi handle before this runs, as Run sees to. For a
    // transfer that was not started both pointers are null.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The limit applies to the decoded body. With a limit of 100 and 90 bytes held, a chunk of 20
    // is refused whole.
    if (t->response.body.size() + n > t->request.maxResponseBytes) {
        t->tooLong = true;
        return 0; // makes curl stop with a write error
    }
    t->response.body.append(data, n);
    return n;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
    return s.substr(start);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    // curl passes one header line per call, the status line included. The blank line that ends the
    // headers has no colon and is skipped.
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear(); // a new answer (after a redirect or an interim one)
    } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Names are stored in lower case, so a lookup such as "retry-after" works however the
        // server writes it.
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        t->response.headers.emplace_back(std::move(name), Trim(line.substr(colon + 1)));
    }
    return n;
}

// Loopback never goes through a proxy, whatever the environment says.
std::string NoProxyList() {
    // Setting CURLOPT_NOPROXY overrides the environment variables, so a list found there is joined
    // with the loopback names. The lower-case variable is tried first.
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* v = std::getenv(name); v && *v) return std::string(v) + "," + list;
    return list;
}

} // namespace

// Shared by the thread that calls Send and the worker. The mutex guards incoming and stopping; the
// multi handle belongs to the worker while it runs, except for curl_multi_wakeup, which other
// threads may call.
struct CurlHttpClient::Impl {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    std::string noProxy = NoProxyList();
    std::thread worker;

    void Start(Transfer& t) {
        t.easy = curl_easy_init();
        CURL* e = t.easy;
        const HttpRequest& r = t.request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Lets Run find the Transfer that belongs to a finished handle.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // Keeps curl from using signals for its timeouts, which would not work reliably in a
        // program with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A followed redirect turns a POST into a GET whose 200 would pass for
        // delivery: only reads follow one.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.method == "GET" ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
        // 2.5 seconds become 2500 ms; zero or a negative value means 10 seconds. The same limit
        // covers the connection alone and the transfer as a whole.
        const long ms = r.timeoutSeconds > 0.0 ? static_cast<long>(r.timeoutSeconds * 1000.0) : 10000L;
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // whatever curl can decode
        if (r.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            // This changes the method word alone; the body is still sent the way a POST sends it.
            if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            // curl does not copy the body, so it must stay in the Transfer until the end. The
            // explicit size lets it contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
        // No "Expect: 100-continue" round trip before a large body.
        t.headers = curl_slist_append(t.headers, "Expect:");
        for (const auto& [name, value] : r.headers)
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        curl_multi_add_handle(multi, e);
    }

    void Finish(Transfer& t, CURLcode code) {
        HttpResponse& resp = t.response;
        // CURLE_OK means an HTTP answer arrived, even a 404 or 500. Otherwise the status is 0 and
        // a partly received answer is thrown away.
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            resp.status = status;
        } else {
            resp.status = 0;
            resp.headers.clear();
            resp.body.clear();
            resp.timedOut = code == CURLE_OPERATION_TIMEDOUT;
            if (t.tooLong)
                resp.error = "the answer is longer than " + std::to_string(t.request.maxResponseBytes) + " bytes";
            else resp.error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
        }
        // The callback runs on the main thread, not here. It and the response are moved into the
        // posted function, so Run can delete the Transfer right after.
        eng::MainThreadQueue::Post([done = std::move(t.done), resp = std::move(resp)] {
            if (done) done(resp);
        });
    }

    void Run() {
        std::vector<std::unique_ptr<Transfer>> running;
        while (true) {
            {
                // The lock covers just the handover of new requests. The network work happens
                // outside it, so Send does not wait for a transfer.
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                for (auto& t : incoming) {
                    Start(*t);
                    running.push_back(std::move(t));
                }
                incoming.clear();
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                // The result is read before the handle is removed, because removal makes msg
                // invalid.
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, msg->easy_handle);
                if (!t) continue;
                Finish(*t, code);
                // Destroys the Transfer and its easy handle, so this must come after the removal
                // above and after Finish.
                std::erase_if(running, [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
            }
            // Sleeps until there is network activity, a wakeup or one second has passed. A wakeup
            // sent before the poll begins makes it return at once, so a request queued in between
            // does not wait.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : running) curl_multi_remove_handle(multi, t->easy);
    }
};

CurlHttpClient::CurlHttpClient() : impl(std::make_unique<Impl>()) {
    static std::once_flag once;
    // The global setup must come before the other curl calls and is done once, however many
    // clients are created.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl->multi = curl_multi_init();
    // The thread starts last, because Run uses the multi handle from its first round.
    impl->worker = std::thread([this] { impl->Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->stopping = true;
    }
    // The order matters: wake the worker so that it sees stopping, join it, and clean up the multi
    // handle only when no thread uses it.
    curl_multi_wakeup(impl->multi);
    if (impl->worker.joinable()) impl->worker.join();
    impl->incoming.clear();
    curl_multi_cleanup(impl->multi);
}

void CurlHttpClient::Send(HttpRequest request, Done done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->incoming.push_back(std::move(t));
    }
    curl_multi_wakeup(impl->multi);
}

std::unique_ptr<HttpClient> HttpClient::CreatePlatform() { return std::make_unique<CurlHttpClient>(); }

} // namespace sdk
#endif
