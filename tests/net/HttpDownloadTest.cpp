/*
 * Exercises downloads written to disk instead of into the response body, against the fixture's
 * local HTTP server and a real temporary folder. A test sets downloadPath on a request, sends it
 * through the fixture, then checks the result code together with the exact directory listing, so a
 * stray temporary file fails it as surely as wrong content. The cases cover success, failure,
 * canceling, leftovers of killed processes, resuming and an unwritable target. The folder is made
 * anew for each test, so a test must create whatever older or partial files it relies on.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/NetFixture.h"
#include "support/EngineWorld.h"

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

class HttpDownloadTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // The process id and test name keep test processes running side by side out of each
        // other's folders; remove_all clears what an earlier process with the same id may have
        // left.
        folder = fs::temp_directory_path() / ("kovra-dl-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        NetFixture::TearDown();
        fs::remove_all(folder);
    }
    // Binary mode keeps the bytes exact. A missing file reads as an empty string, so this alone
    // cannot tell missing from empty.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Lists dot files too, which is how temporary files show up in the checks. Directory order is
    // unspecified, so the names are sorted to compare with literal lists.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder;
};

TEST_F(HttpDownloadTest, CompleteBodyLandsUnderTheFinalName) {
    HttpRequest request = Get("/big");
    request.downloadPath = (folder / "clip.mp4").string();
    HttpResponse r = Fetch(request);
    ASSERT_EQ(r.result, HttpResult::Success) << r.error;
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(Read(folder / "clip.mp4"), std::string(5000, 'b'));
    // The final name alone: the temporary file must be gone as well.
    EXPECT_EQ(Names(), std::vector<std::string>{"clip.mp4"});
}

TEST_F(HttpDownloadTest, AFailureLeavesNoFileAndKeepsTheOlderOne) {
    struct Case {
        const char* path;
        int64_t maxBytes;
        double timeout;
        HttpResult result;
    };
    const Case cases[] = {
        {"/missing", 1 << 20, 5, HttpResult::HttpError},
        {"/cut", 1 << 20, 5, HttpResult::ConnectionError},
        {"/big-chunked", 1000, 5, HttpResult::DataError},
        {"/slow", 1 << 20, 0.2, HttpResult::ConnectionError},
    };
    // Each case runs twice, first into an empty folder, then over an existing file that must
    // survive unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest fresh = Get(c.path);
        fresh.maxBytes = c.maxBytes;
        fresh.timeoutSeconds = c.timeout;
        fresh.downloadPath = (folder / "new.bin").string();
        EXPECT_EQ(Fetch(fresh).result, c.result);
        EXPECT_TRUE(Names().empty());

        std::ofstream(folder / "old.bin") << "older copy";
        HttpRequest over = fresh;
        over.downloadPath = (folder / "old.bin").string();
        EXPECT_EQ(Fetch(over).result, c.result);
        EXPECT_EQ(Read(folder / "old.bin"), "older copy");
        EXPECT_EQ(Names(), std::vector<std::string>{"old.bin"});
        // The next case expects an empty folder after its first fetch.
        fs::remove(folder / "old.bin");
    }
}

TEST_F(HttpDownloadTest, CancelingRemovesThePartialFile) {
    HttpRequest request = Get("/slow");
    request.downloadPath = (folder / "slow.bin").string();
    int calls = 0;
    HttpRequestHandle handle = client->Send(request, [&](const HttpResponse&) { ++calls; });
    // The temporary file exists once the worker has begun the transfer.
    ASSERT_TRUE(queue.RunUntil([&] { return !Names().empty(); }));
    handle.Cancel();
    ASSERT_TRUE(queue.RunUntil([&] { return Names().empty(); }));
    // Gives a callback queued despite the cancel its chance to run, so that a count of zero means
    // something.
    queue.RunPending();
    EXPECT_EQ(calls, 0);
}

// A process killed mid-download leaves its temporary file; the next download into that folder
// removes such leftovers, but never the file of a download still running (it holds a lock on it).
TEST_F(HttpDownloadTest, LeftoversOfKilledDownloadsGoWithTheNextDownload) {
    // The first two are leftovers to remove, one for this clip and one for another. The third will
    // be locked. The last two must stay: one has no .part- in its name, the other no leading dot.
    for (const char* name :
         {".clip.mp4.part-AAAAAA", ".older.mp4.part-CCCCCC", ".clip.mp4.part-BBBBBB", ".settings", "notes.part-DDDDDD"})
        std::ofstream(folder / name) << "partial";
    int held = ::open((folder / ".clip.mp4.part-BBBBBB").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so this lock also blocks a second open of the
    // file within this same process.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // as a download in progress holds it

    HttpRequest request = Get("/big");
    request.downloadPath = (folder / "clip.mp4").string();
    HttpResponse r = Fetch(request);
    ::close(held);
    ASSERT_EQ(r.result, HttpResult::Success) << r.error;
    EXPECT_EQ(Names(),
              (std::vector<std::string>{".clip.mp4.part-BBBBBB", ".settings", "clip.mp4", "notes.part-DDDDDD"}));
    EXPECT_EQ(Read(folder / "clip.mp4"), std::string(5000, 'b'));
}

// A resumable download asks only for the rest of what a cut one kept: appended when the server
// sends that range, started afresh when it sends the whole file, and the kept part dropped when
// it sends another range.
TEST_F(HttpDownloadTest, AResumableDownloadAsksForTheRestOfWhatItKept) {
    auto& s = http.server;
    s.Get("/whole", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_chunked_content_provider("video/mp4", [](size_t, httplib::DataSink& sink) {
            sink.write(std::string(5000, 'w').data(), 5000);
            sink.done();
            return true;
        });
    });
    s.Get("/other-range", [](const httplib::Request&, httplib::Response& res) {
        res.status = 206;
        res.set_header("Content-Range", "bytes 0-9/5000");
        res.set_chunked_content_provider("video/mp4", [](size_t, httplib::DataSink& sink) {
            sink.write("0123456789", 10);
            sink.done();
            return true;
        });
    });
    struct Case {
        const char* path;
        HttpResult result;
        std::string file;  // under the final name; empty: none
        size_t partAfter;  // bytes the kept part holds afterwards
    };
    const Case cases[] = {
        {"/big", HttpResult::Success, std::string(5000, 'b'), 0},
        {"/whole", HttpResult::Success, std::string(5000, 'w'), 0},
        {"/other-range", HttpResult::DataError, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove_all(folder);
        fs::create_directories(folder);
        // With 1000 bytes kept, /big has 4000 left to send for a total of 5000. Appending /whole
        // by mistake would give 6000 bytes starting with b, and the range from /other-range starts
        // at 0 instead of 1000.
        WriteFile(folder / ".clip.mp4.partial", std::string(1000, 'b'));
        HttpRequest request = Get(c.path);
        request.downloadPath = (folder / "clip.mp4").string();
        request.resumable = true;
        HttpResponse r = Fetch(request);
        EXPECT_EQ(r.result, c.result) << r.error;
        std::string file = fs::exists(folder / "clip.mp4") ? Read(folder / "clip.mp4") : "";
        // Compared inside EXPECT_TRUE so that a failure prints the size and first 20 bytes, not
        // thousands of characters.
        EXPECT_TRUE(file == c.file) << file.size() << " bytes: " << file.substr(0, 20);
        std::error_code ec;
        EXPECT_EQ(fs::exists(folder / ".clip.mp4.partial") ? fs::file_size(folder / ".clip.mp4.partial", ec) : 0u,
                  c.partAfter);
    }
}

TEST_F(HttpDownloadTest, UnwritableFolderIsADataError) {
    HttpRequest request = Get("/ok");
    // The parent folder is missing and the download must not create it; the error has to name the
    // path.
    request.downloadPath = (folder / "no-such-folder" / "x.bin").string();
    HttpResponse r = Fetch(request);
    EXPECT_EQ(r.result, HttpResult::DataError);
    EXPECT_NE(r.error.find("no-such-folder"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace kovra::test
