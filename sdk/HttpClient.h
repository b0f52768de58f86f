#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 10.0;
    size_t maxResponseBytes = 1 << 20; // a longer answer fails the request
};

struct HttpResponse {
    // The HTTP status, or 0 when no answer came; then error says why.
    long status = 0;
    bool timedOut = false;
    std::string error;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;

    // The first header of that name (any case), else null.
    const std::string* Header(std::string_view name) const;
};

// Sends HTTP requests without blocking the caller. Each answer is handed to
// the main thread through the main-thread queue, never inside Send.
class HttpClient {
public:
    using Done = std::function<void(HttpResponse)>;

    virtual ~HttpClient() = default;
    virtual void Send(HttpRequest request, Done done) = 0;

    // The platform's own: libcurl on a worker thread on the desktop, the browser's fetch on the web.
    static std::unique_ptr<HttpClient> CreatePlatform();

    // True for an absolute http:// or https:// URL with a host.
    static bool IsAbsoluteHttpUrl(std::string_view url);
    // True for a reference without a scheme (a path, resolved against a page's address).
    static bool IsRelativeUrl(std::string_view url);
    // The URL without its query, fragment or user part (where secrets live), for log lines.
    static std::string LoggedUrl(std::string_view url);
};

} // namespace sdk
