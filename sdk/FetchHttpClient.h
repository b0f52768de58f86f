#pragma once
#include "sdk/HttpClient.h"
#include <cstdint>
#include <map>

namespace sdk {

// The page's HTTP: the browser's fetch, so a relative URL resolves against the
// page's own address. Answers arrive on the browser's event loop and are handed
// on through the main-thread queue.
class FetchHttpClient final : public HttpClient {
public:
    FetchHttpClient();
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    void Send(HttpRequest request, Done done) override;

    // Called from JavaScript when a request ends.
    static void Deliver(uint32_t id, HttpResponse response);

private:
    std::map<uint32_t, Done> pending;
};

} // namespace sdk
