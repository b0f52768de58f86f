// Web build only: the desktop uses libcurl (CurlHttpClient).
#if defined(__EMSCRIPTEN__)
#include "sdk/FetchHttpClient.h"
#include "engine/app/MainThreadQueue.h"
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

namespace sdk {

namespace {

// The C entry point has no object of its own and reaches the client through this pointer. The
// client constructed last holds it; the destructor clears it only while it still points to that
// client.
FetchHttpClient* current = nullptr;
uint32_t nextId = 1;

// Starts one fetch; the answer comes back through sb_http_done. Headers travel
// as JSON both ways; the body as bytes.
EM_JS(void, sb_http_send, (uint32_t id, const char* method, const char* url, const char* headers, const char* body,
                           int bodyLength, int timeoutMs, int maxBytes), {
    var done = Module['_sb_http_done'];
    var encode = function(text) {
        // The extra byte is for the terminating zero. The buffer passes to sb_http_done, which
        // frees it.
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        stringToUTF8(text, ptr, size);
        return ptr;
    };
    var fail = function(timedOut, message) { done(id, 0, timedOut ? 1 : 0, encode(message), encode('{}'), 0, 0); };
    var timedOut = false;
    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var timer = setTimeout(function() {
        // Set before the abort, which rejects the fetch with an error of its own, so the handler
        // below can still tell a timeout from other failures.
        timedOut = true;
        if (controller) controller.abort();
    }, timeoutMs);
    var verb = UTF8ToString(method);
    // A followed redirect turns a POST into a GET whose 200 would pass for delivery.
    var init = {method: verb, headers: JSON.parse(UTF8ToString(headers)), credentials: 'same-origin',
                redirect: verb === 'GET' ? 'follow' : 'error'};
    if (controller) init.signal = controller.signal;
    if (bodyLength > 0) init.body = HEAPU8.slice(body, body + bodyLength);
    var status = 0;
    var names = {};
    var tooLong = function() {
        // The throw rejects the promise chain, so the request ends in the catch handler with
        // status 0 and this message.
        if (controller) controller.abort();
        throw new Error('the answer is longer than ' + maxBytes + ' bytes');
    };
    // Read at most maxBytes: an endless answer from a peer never fills the memory of the page.
    var readLimited = function(response) {
        // A missing header counts as 0 and a malformed one as NaN; neither is greater than the
        // limit, so the count kept while reading decides.
        if (Number(response.headers.get('content-length')) > maxBytes) tooLong();
        if (!response.body || !response.body.getReader) return response.arrayBuffer();
        var reader = response.body.getReader();
        var parts = [], total = 0;
        var next = function() {
            return reader.read().then(function(r) {
                if (r.done) {
                    var all = new Uint8Array(total), at = 0;
                    parts.forEach(function(p) { all.set(p, at); at += p.length; });
                    return all.buffer;
                }
                total += r.value.length;
                // Checked before the chunk is kept: with a limit of 100 bytes, chunks of 60 and 50
                // make 110, and the second is never stored.
                if (total > maxBytes) {
                    reader.cancel();
                    tooLong();
                }
                parts.push(r.value);
                return next();
            });
        };
        return next();
    };
    try {
        fetch(UTF8ToString(url), init).then(function(response) {
            status = response.status;
            response.headers.forEach(function(value, name) { names[name.toLowerCase()] = value; });
            return readLimited(response);
        }).then(function(buffer) {
            clearTimeout(timer);
            // Without an AbortController nothing stops the fetch when the timer fires; its late
            // answer is still reported as a timeout.
            if (timedOut) return fail(true, 'timed out');
            if (buffer.byteLength > maxBytes) return fail(false, 'the answer is longer than ' + maxBytes + ' bytes');
            var bytes = new Uint8Array(buffer);
            // The added byte keeps the allocation above zero for an empty body.
            var ptr = _malloc(bytes.length + 1);
            HEAPU8.set(bytes, ptr);
            done(id, status, 0, encode(''), encode(JSON.stringify(names)), ptr, bytes.length);
        }).catch(function(e) {
            clearTimeout(timer);
            fail(timedOut, timedOut ? 'timed out' : String(e && e.message ? e.message : e));
        });
    } catch (e) {
        // An exception thrown by the call itself never reaches the promise's catch, so the timer
        // is cleared and the failure reported here.
        clearTimeout(timer);
        fail(false, String(e && e.message ? e.message : e));
    }
});

} // namespace

FetchHttpClient::FetchHttpClient() { current = this; }

FetchHttpClient::~FetchHttpClient() {
    if (current == this) current = nullptr;
}

void FetchHttpClient::Send(HttpRequest request, Done done) {
    const uint32_t id = nextId++;
    // Stored before the fetch starts: a failure thrown at once calls sb_http_done inside
    // sb_http_send, and Deliver must already find the entry.
    pending[id] = std::move(done);
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    const std::string headerText = headers.dump();
    // 2.5 seconds become 2500 ms; zero or a negative value gives 10 seconds.
    const int timeoutMs = request.timeoutSeconds > 0.0 ? static_cast<int>(request.timeoutSeconds * 1000.0) : 10000;
    // The pointers need to hold only during this call: the script makes its own strings and copies
    // the body with slice before returning.
    sb_http_send(id, request.method.c_str(), request.url.c_str(), headerText.c_str(), request.body.data(),
                 static_cast<int>(request.body.size()), timeoutMs, static_cast<int>(request.maxResponseBytes));
}

// Takes the entry out before handing the answer on, so a second call with the same id does
// nothing. An unknown id, or no current client, drops the answer.
void FetchHttpClient::Deliver(uint32_t id, HttpResponse response) {
    if (!current) return;
    auto it = current->pending.find(id);
    if (it == current->pending.end()) return;
    Done done = std::move(it->second);
    current->pending.erase(it);
    eng::MainThreadQueue::Post([done, response] {
        if (done) done(response);
    });
}

std::unique_ptr<HttpClient> HttpClient::CreatePlatform() { return std::make_unique<FetchHttpClient>(); }

} // namespace sdk

extern "C" EMSCRIPTEN_KEEPALIVE void sb_http_done(uint32_t id, int status, int timedOut, char* error, char* headers,
                                                  char* body, int bodyLength) {
    sdk::HttpResponse response;
    response.status = status;
    response.timedOut = timedOut != 0;
    response.error = error ? error : "";
    // With exceptions turned off, malformed text gives a discarded value that is not an object,
    // and the response simply has no headers.
    const nlohmann::json names = nlohmann::json::parse(headers ? headers : "{}", nullptr, false);
    if (names.is_object())
        for (const auto& [name, value] : names.items())
            if (value.is_string()) response.headers.emplace_back(name, value.get<std::string>());
    // Copied by length, since a body may contain zero bytes.
    if (body && bodyLength > 0) response.body.assign(body, static_cast<size_t>(bodyLength));
    std::free(error);
    std::free(headers);
    std::free(body);
    sdk::FetchHttpClient::Deliver(id, std::move(response));
}
#endif
