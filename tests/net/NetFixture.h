// A loopback server with the routes the HTTP tests share, and a client whose outcomes run on the
// test thread through a TestQueue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backends/net/CurlHttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TestQueue.h"

namespace kovra::test {

// SetUp registers the routes, starts the server and creates the client; a derived fixture that
// overrides SetUp or TearDown has to call these too. Tests build a request with Get and pass it to
// Fetch, or to the client directly when they need the handle.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server;
        s.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", "\"v1\"");
            // A matching tag returns before X-Test and the body are set, so a 304 carries just the
            // ETag.
            if (req.get_header_value("If-None-Match") == "\"v1\"") {
                res.status = 304;
                return;
            }
            res.set_header("X-Test", "yes");
            res.set_content("hello", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        // Counts down by one per hop: /redirect/2 leads to /redirect/1, then to /redirect/0, which
        // answers "arrived" after two redirects.
        s.Get(R"(/redirect/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1]);
            if (left == 0) return res.set_content("arrived", "text/plain");
            res.set_redirect(http.Url("/redirect/" + std::to_string(left - 1)));
        });
        s.Get("/file-scheme",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write(std::string(100, 'x').data(), 100);
                return false;  // closes the connection with 900 bytes missing
            });
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'b'), "text/plain");
        });
        s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // No total length is announced, so a client learns the size only while reading. Ten
            // calls write 500 bytes each; the next one sees offset 5000 and ends the body.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                sink.write(std::string(500, 'c').data(), 500);
                return true;
            });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            http.Pause(3.0);
            res.set_content("late", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Got-Token", req.get_header_value("X-Token"));
            res.set_content(req.body, "application/octet-stream");
        });
        http.Start();
        client = std::make_unique<CurlHttpClient>(queue.Poster());
    }
    void TearDown() override {
        // The client goes first, while the server and the queue it posts to still exist.
        client.reset();
        http.Stop();
    }

    // Sends and runs the queue until the outcome arrives.
    HttpResponse Fetch(HttpRequest request) {
        // Filled by the callback, which runs inside RunUntil on this thread. If no outcome
        // arrives, the expectation fails and the caller gets a default response instead of reading
        // an empty optional.
        std::optional<HttpResponse> got;
        HttpRequestHandle handle = client->Send(std::move(request), [&](const HttpResponse& r) { got = r; });
        EXPECT_TRUE(queue.RunUntil([&] { return got.has_value(); }));
        EXPECT_FALSE(handle.Pending());
        return got.value_or(HttpResponse{});
    }
    HttpRequest Get(const std::string& path) {
        HttpRequest r;
        r.url = http.Url(path);
        return r;
    }

    // Members are destroyed in reverse order, so the client, declared last, goes before the queue
    // whose poster it was given.
    LoopbackServer http;
    TestQueue queue;
    std::unique_ptr<CurlHttpClient> client;
};

}  // namespace kovra::test
