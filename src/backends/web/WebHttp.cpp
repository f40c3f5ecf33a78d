// The process's HTTP client on the web build: the browser's fetch (backends/net's libcurl
// client on the desktop).
#include <memory>

#include "backends/web/WebHttpClient.h"
#include "platform/http.h"

namespace kovra::Http {

namespace {
std::unique_ptr<WebHttpClient>& ProcessClient() {
    static std::unique_ptr<WebHttpClient> client;
    return client;
}
}  // namespace

HttpClient& Client() {
    auto& client = ProcessClient();
    if (!client) client = std::make_unique<WebHttpClient>();
    return *client;
}

void Shutdown() { ProcessClient().reset(); }

std::unique_ptr<HttpClient> MakeClient(std::function<void(std::function<void()>)> post) {
    return std::make_unique<WebHttpClient>(std::move(post));
}

}  // namespace kovra::Http
