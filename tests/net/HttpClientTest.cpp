/*
 * Drives the HTTP client against a loopback server and checks what a caller sees: result, status,
 * body, headers, progress and the lifetime of a request. Requests finish on a worker, but their
 * callbacks wait in a queue, so a test has to pump that queue, through the fixture or by stepping
 * engine frames, before it can expect an answer. The handle returned by Send governs delivery:
 * cancelling it, dropping it or destroying the client silences the callback. The last test goes
 * through the process-wide client instead, and checks which thread delivers.
 */
#include <atomic>
#include <thread>

#include "engine/EngineCore.h"
#include "net/NetFixture.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

// One request and its expected outcome. A status of 0 means no HTTP status is reported, as for a
// refused redirect or a cut body, while a body over the cap still reports its 200. A timeout
// shares ConnectionError with other transport failures, so only timedOut tells it apart.
struct OutcomeCase {
    const char* name;
    std::string path;
    int64_t maxBytes;
    double timeout;
    HttpResult result;
    int status;
    std::string body;
    bool timedOut;
};

TEST_F(NetFixture, OutcomesOfGets) {
    // The cap is inclusive: the 5000 bytes of /big fail with maxBytes 1000 but pass with exactly
    // 5000.
    const OutcomeCase cases[] = {
        {"ok", "/ok", 1 << 20, 5, HttpResult::Success, 200, "hello", false},
        {"not found keeps its body", "/missing", 1 << 20, 5, HttpResult::HttpError, 404, "nope", false},
        {"five redirects are followed", "/redirect/5", 1 << 20, 5, HttpResult::Success, 200, "arrived", false},
        {"the sixth is refused", "/redirect/6", 1 << 20, 5, HttpResult::ConnectionError, 0, "", false},
        {"redirect to a file address", "/file-scheme", 1 << 20, 5, HttpResult::ConnectionError, 0, "", false},
        {"cut mid-body", "/cut", 1 << 20, 5, HttpResult::ConnectionError, 0, "", false},
        {"announced length over the cap", "/big", 1000, 5, HttpResult::DataError, 200, "", false},
        {"chunked body over the cap", "/big-chunked", 1000, 5, HttpResult::DataError, 200, "", false},
        {"body exactly at the cap", "/big", 5000, 5, HttpResult::Success, 200, std::string(5000, 'b'), false},
        {"hang past the time limit", "/slow", 1 << 20, 0.2, HttpResult::ConnectionError, 0, "", true},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = Get(c.path);
        request.maxBytes = c.maxBytes;
        request.timeoutSeconds = c.timeout;
        HttpResponse r = Fetch(request);
        EXPECT_EQ(r.result, c.result) << r.error;
        EXPECT_EQ(r.status, c.status);
        // For the other results the body is left unchecked; the empty strings in the table are
        // fillers there.
        if (c.result == HttpResult::Success || c.result == HttpResult::HttpError) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(r.timedOut, c.timedOut);
        // The error text is empty exactly on Success, so a 404 must carry one as well as its body.
        EXPECT_EQ(r.error.empty(), c.result == HttpResult::Success);
    }
}

TEST_F(NetFixture, UnreachableAndUnsupportedAddressesAreConnectionErrors) {
    LoopbackServer closed;
    closed.Start();
    // Starting and then stopping a server yields a local address where nothing listens any more,
    // so the connection is refused.
    std::string refusedUrl = closed.Url("/");
    closed.Stop();
    for (const std::string& url : {refusedUrl, std::string("ftp://127.0.0.1/x"), std::string("file:///etc/hosts")}) {
        HttpRequest request;
        request.url = url;
        HttpResponse r = Fetch(request);
        EXPECT_EQ(r.result, HttpResult::ConnectionError) << url;
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(NetFixture, HeadersGoOutAndComeBack) {
    HttpResponse first = Fetch(Get("/ok"));
    // Header lookup ignores case: the same header is read as "etag" here and as "ETag" below. An
    // absent one reads as an empty string.
    EXPECT_EQ(first.Header("etag"), "\"v1\"");
    EXPECT_EQ(first.Header("X-TEST"), "yes");
    EXPECT_EQ(first.Header("X-Absent"), "");

    HttpRequest again = Get("/ok");
    again.headers.push_back({"If-None-Match", first.Header("ETag")});
    HttpResponse second = Fetch(again);
    // A 304 counts as Success although it has no body, so a caller that sends If-None-Match has to
    // look at the status.
    EXPECT_EQ(second.result, HttpResult::Success);
    EXPECT_EQ(second.status, 304);
    EXPECT_EQ(second.body, "");

    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = http.Url("/echo");
    // The explicit length 3 keeps the zero byte, where a plain literal would end after "a". The
    // 200003 bytes must come back unchanged.
    post.body = std::string("a\0b", 3) + std::string(200000, 'p');
    post.headers.push_back({"X-Token", "t-42"});
    post.headers.push_back({"Content-Type", "application/octet-stream"});
    HttpResponse echoed = Fetch(post);
    EXPECT_EQ(echoed.result, HttpResult::Success) << echoed.error;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both large bodies; only the size
    // is shown.
    EXPECT_TRUE(echoed.body == post.body) << echoed.body.size();
    EXPECT_EQ(echoed.Header("X-Got-Token"), "t-42");
}

TEST_F(NetFixture, ProgressRisesToTheWholeBody) {
    std::vector<HttpProgress> seen;
    bool done = false;
    HttpRequest request = Get("/big");
    // The handle stays in scope until the queue has run, since dropping it would cancel the
    // request.
    HttpRequestHandle handle = client->Send(
        request, [&](const HttpResponse&) { done = true; }, [&](const HttpProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(queue.RunUntil([&] { return done; }));
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].received, seen[i - 1].received);
    // The last report may fall short of 5000 received bytes, but must already know the total.
    EXPECT_LE(seen.back().received, 5000);
    EXPECT_EQ(seen.back().total, 5000);
}

TEST_F(NetFixture, NoCallbackAfterTheOwnerLetsGo) {
    int calls = 0;
    {
        // The handle goes out of scope while the request is pending, which must cancel it.
        HttpRequestHandle handle = client->Send(Get("/slow"), [&](const HttpResponse&) { ++calls; });
        EXPECT_TRUE(handle.Pending());
    }
    // A request that finished on the worker but whose outcome is still queued is dropped too.
    HttpRequestHandle quick = client->Send(Get("/ok"), [&](const HttpResponse&) { ++calls; });
    bool marker = false;
    HttpRequestHandle after = client->Send(Get("/redirect/1"), [&](const HttpResponse&) { marker = true; });
    // The queue is not pumped during this pause, so the quick request can finish on the worker
    // while its outcome stays undelivered until Cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    quick.Cancel();
    EXPECT_FALSE(quick.Pending());
    // The later request's answer shows that the queue still delivers; the extra RunPending then
    // flushes anything left, so a count of zero is meaningful.
    ASSERT_TRUE(queue.RunUntil([&] { return marker; }));
    queue.RunPending();
    EXPECT_EQ(calls, 0);
}

TEST_F(NetFixture, DestroyingTheClientCancelsWhatIsInFlight) {
    int calls = 0;
    HttpRequestHandle slow = client->Send(Get("/slow"), [&](const HttpResponse&) { ++calls; });
    HttpRequestHandle detached = client->Send(Get("/slow"), [&](const HttpResponse&) { ++calls; });
    // After Detach, letting go of the handle no longer cancels the request, so here it falls to
    // the client's destruction to silence it.
    detached.Detach();
    client.reset();
    queue.RunPending();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(slow.Pending());  // the client is gone; the handle still answers safely
    slow.Cancel();
}

TEST_F(NetFixture, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
    constexpr int N = 24;
    std::vector<HttpRequestHandle> handles;
    std::vector<std::string> bodies(N);
    int done = 0;
    for (int i = 0; i < N; ++i) {
        HttpRequest post;
        post.method = HttpMethod::Post;
        post.url = http.Url("/echo");
        post.body = "request " + std::to_string(i);
        // The index is captured by value because the loop has moved on when the callback runs;
        // answers may arrive in any order.
        handles.push_back(client->Send(post, [&, i](const HttpResponse& r) {
            bodies[i] = r.body;
            ++done;
        }));
    }
    ASSERT_TRUE(queue.RunUntil([&] { return done == N; }));
    for (int i = 0; i < N; ++i) EXPECT_EQ(bodies[i], "request " + std::to_string(i));
}

// The process's client hands its outcomes to the engine's main-thread queue: they arrive during
// a frame, on the thread that runs the frames.
class HttpMainThreadTest : public WorldFixture {};

TEST_F(HttpMainThreadTest, OutcomeArrivesOnTheFrameThread) {
    LoopbackServer server;
    server.server.Get("/ping",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
    server.Start();
    std::optional<HttpResponse> got;
    std::thread::id deliveredOn;
    HttpRequestHandle handle = Http::Get(server.Url("/ping"), [&](const HttpResponse& r) {
        got = r;
        deliveredOn = std::this_thread::get_id();
    });
    // Bounded wait: 2000 frames with at least 1 ms of sleep each, so a lost answer fails the
    // assertion below instead of hanging.
    for (int i = 0; i < 2000 && !got; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->body, "pong");
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    // Ends the process-wide client while the local server still exists, so it does not carry over
    // into later tests.
    Http::Shutdown();
}

}  // namespace
}  // namespace kovra::test
