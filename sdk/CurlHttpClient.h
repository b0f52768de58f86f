#pragma once
#include "sdk/HttpClient.h"
#include <memory>

namespace sdk {

// The desktop's HTTP: one worker thread runs every transfer at once through
// libcurl's multi interface and hands each answer to the main-thread queue.
// Only http and https are spoken, redirects included.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    // Ends the transfers still running; their answers are dropped.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Send(HttpRequest request, Done done) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace sdk
