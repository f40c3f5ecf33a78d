/*
 * Keeps one process-wide curl client, built on first use and destroyed by Shutdown, and also makes
 * separately owned clients that deliver through the caller's own poster.
 */
#include <memory>

#include "backends/net/CurlHttpClient.h"
#include "platform/http.h"

namespace kovra::Http {

namespace {
std::unique_ptr<CurlHttpClient>& ProcessClient() {
    static std::unique_ptr<CurlHttpClient> client;
    return client;
}
}  // namespace

HttpClient& Client() {
    auto& client = ProcessClient();
    if (!client) client = std::make_unique<CurlHttpClient>();
    return *client;
}

// References from earlier Client() calls dangle after this, and a later call builds a new client.
void Shutdown() { ProcessClient().reset(); }

std::unique_ptr<HttpClient> MakeClient(std::function<void(std::function<void()>)> post) {
    return std::make_unique<CurlHttpClient>(std::move(post));
}

}  // namespace kovra::Http
