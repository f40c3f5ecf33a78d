// A real HTTP server (cpp-httplib) on 127.0.0.1 and an ephemeral port, serving on its own thread
// for the length of a test. Add routes to `server` before Start(); slow handlers wait with
// Pause() so that the destructor never hangs on them.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kovra::test {

class LoopbackServer {
public:
    httplib::Server server;

    LoopbackServer() {
        // Enough workers for every connection a test opens at once, and idle keep-alive
        // connections let go quickly, so that no request waits for a free worker.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server.set_keep_alive_timeout(1);
    }

    void Start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Listens on a given port (one an earlier server had, to play a service that comes back);
    // false when the port is taken meanwhile.
    bool StartOn(int port) {
        if (!server.bind_to_port("127.0.0.1", port)) return false;
        port_ = port;
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    ~LoopbackServer() { Stop(); }
    void Stop() {
        stopping_.store(true);
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Sleeps up to `seconds`, returning early (false) once the server is stopping.
    bool Pause(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (stopping_.load()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace kovra::test
