/*
 * Runs the clip maker as a child process and turns its output into progress reports. Start writes
 * the recording to a file, spawns the child with that file and a pipe as its output, then gives
 * the pipe to a reader thread. The reader parses lines until the pipe ends, reaps the child and
 * posts a final report, which also clears the busy flag. The shared State outlives the exporter
 * for as long as the reader or posted work holds it.
 */
#include "backends/clip/ProcessClipExporter.h"

#include <csignal>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/services/AtomicFile.h"
#include "engine/services/ChildProcess.h"
#include "platform/replay.h"
#include "platform/runtime.h"

namespace kovra {

// Shared by the exporter, its reader thread and the work it posts to the main thread, so that
// none of them outlives what it touches.
struct ProcessClipExporter::State {
    std::mutex mutex;
    pid_t child = -1;   // under mutex
    bool busy = false;  // main thread only
};

ProcessClipExporter::ProcessClipExporter(std::string program, std::vector<std::string> extraArgs)
    : program_(std::move(program)), extraArgs_(std::move(extraArgs)), state_(std::make_shared<State>()) {}

ProcessClipExporter::~ProcessClipExporter() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // The child is -1 when none runs, and kill with -1 would signal every process we may
        // signal.
        if (state_->child > 0) kill(state_->child, SIGTERM);  // our own child, by its id
    }
    // Joined outside the lock, because the reader takes the same mutex to clear the child and
    // would otherwise deadlock.
    if (reader_.joinable()) reader_.join();
}

bool ProcessClipExporter::Busy() const { return state_->busy; }

// Both numbers must match: "export: frame 12/300" gives 12 and 300, while "export: frame 12" is
// refused although frames has already been set.
bool ProcessClipExporter::ParseProgress(const std::string& line, int& frames, int& total) {
    return std::sscanf(line.c_str(), "export: frame %d/%d", &frames, &total) == 2;
}

bool ProcessClipExporter::Start(const RunRecording& recording, const std::string& outPath,
                                std::function<void(const ClipProgress&)> onProgress, std::string& error) {
    if (state_->busy) {
        error = "a clip is already being made";
        return false;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (reader_.joinable()) reader_.join();  // the last one has finished: its reader is done
    // The recording goes to the child as an open file with no name (it goes when both close).
    AtomicFile handed;
    std::vector<uint8_t> bytes = EncodeRecording(recording);
    if (!handed.Open(outPath + ".kvr", error) ||
        !handed.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        return false;
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot make a pipe for the clip maker";
        return false;
    }
    constexpr int RECORDING_FD = 3;
    std::vector<std::string> args{program_, "--replay", "/dev/fd/" + std::to_string(RECORDING_FD), "--export-mp4",
                                  outPath};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    // These pointers lead into the strings of args, which must not change before the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // A dup2 onto itself would keep close-on-exec: hand over a copy at another number then.
    int recordingFd = handed.Fd() == RECORDING_FD ? fcntl(handed.Fd(), F_DUPFD_CLOEXEC, RECORDING_FD + 1) : handed.Fd();
    // Comes after the closes: if the pipe had been given number 3, they would otherwise close the
    // recording.
    posix_spawn_file_actions_adddup2(&actions, recordingFd, RECORDING_FD);
    std::vector<std::string> envStorage;
    std::vector<char*> env = ChildProcess::EnvironmentTiedToThisProcess(envStorage);  // ends with the game
    pid_t pid = -1;
    int r = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (recordingFd != handed.Fd()) close(recordingFd);
    // While the parent held this write end, the reader would never see the end of the pipe.
    close(fds[1]);
    if (r != 0) {
        close(fds[0]);
        error = "cannot start " + program_;
        return false;
    }
    state_->busy = true;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->child = pid;
    }
    auto state = state_;
    auto handler = std::make_shared<std::function<void(const ClipProgress&)>>(std::move(onProgress));
    reader_ = std::thread([state, handler, pid, fd = fds[0], outPath] {
        std::string pending, lastError;
        char buffer[512];
        auto line = [&](const std::string& text) {
            ClipProgress p;
            p.path = outPath;
            if (ParseProgress(text, p.frames, p.totalFrames)) MainThread::Post([handler, p] { (*handler)(p); });
            else if (text.rfind("kovra:", 0) == 0 || text.find("ERROR") != std::string::npos) lastError = text;
        };
        // A read can stop in the middle of a line, so the tail stays in pending until its newline
        // arrives.
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                line(pending.substr(0, end));
        }
        close(fd);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->child = -1;
        }
        ClipProgress done;
        done.path = outPath;
        done.finished = true;
        // A child ended by SIGTERM has not exited, so it counts as failed. The message shows the
        // raw wait status: 15 for that signal, 256 for exit code 1.
        done.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!done.ok) {
            done.error =
                lastError.empty() ? "the clip maker stopped (status " + std::to_string(status) + ")" : lastError;
        }
        // Busy is cleared before the handler runs, so the handler can start the next clip itself.
        MainThread::Post([state, handler, done] {
            state->busy = false;
            (*handler)(done);
        });
    });
    return true;
}

}  // namespace kovra
