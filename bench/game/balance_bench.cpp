// Scenario benchmark: how `kovra balance` scales with the cores it is given. The report runs at
// 1, 2, 4 and 8 jobs and at every core this process may use (as many of those as it has), each time
// pinned to that many distinct cores of this process's own set (as `taskset -c` would), with the
// same runs and seed.
//   bench_balance [--runs N] [--repeat R] [--program PATH]
// N runs of each pair (default 20); the best of R rounds (default 1); another build of kovra to
// compare with (default the one built beside this benchmark).
// Summary lines, for each job count J:
//   balance_runs_per_second_jJ          the rate the report prints (its children's time, not the merge)
//   balance_scaling_efficiency_jJ       that rate over J times the rate at one job (1 is linear)
//   balance_cpu_ms_per_run_jJ           CPU time (user + system) of the report and its children per run
//   balance_cpu_efficiency_jJ           CPU per run at one job over CPU per run at J jobs: below 1, each
//                                       run costs more with more jobs (caches, memory, a shared machine)
//   balance_core_busy_percent_jJ        that CPU time over J cores for the report's whole time: below
//                                       100, cores waited (the last units, the merge, other programs)
//   balance_wall_seconds_jJ             the whole report, merge and files included
//   balance_cores_idle_percent_jJ       how long those cores ran nothing at all: what the report
//                                       itself left unused (the last units, waits on the disk, the merge)
//   balance_other_programs_percent_jJ   how long they ran other programs (or the host took them):
//                                       time lost to a shared machine, not to the report
// and balance_load_average_start / _end (the machine's one-minute load) to judge the noise.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Busy and idle time of each core since boot, in seconds (/proc/stat).
struct CoreTimes {
    std::vector<double> busy, idle;
};

CoreTimes ReadCoreTimes() {
    CoreTimes t;
    std::ifstream in("/proc/stat");
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (std::string line; std::getline(in, line);) {
        unsigned core = 0;
        double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        if (std::sscanf(line.c_str(), "cpu%u %lf %lf %lf %lf %lf %lf %lf %lf", &core, &user, &nice, &system, &idle,
                        &iowait, &irq, &softirq, &steal) != 9)
            continue;
        if (t.busy.size() <= core) {
            t.busy.resize(core + 1);
            t.idle.resize(core + 1);
        }
        t.busy[core] = (user + nice + system + irq + softirq + steal) / tick;
        t.idle[core] = (idle + iowait) / tick;
    }
    return t;
}

struct Result {
    bool ok = false;
    double rate = 0;        // runs per second as the report prints it
    double cpuSeconds = 0;  // the report and every child it waited for
    double wallSeconds = 0;
    int runs = 0;
    double coresBusySeconds = 0, coresIdleSeconds = 0;  // the pinned cores, every program on them
};

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = -1;
    in >> one;
    return one;
}

// One `kovra balance` pinned to `cores`.
Result RunBalance(const std::string& program, const std::vector<int>& cores, int runsPerPair) {
    const int jobs = static_cast<int>(cores.size());
    fs::path out = fs::temp_directory_path() / ("kovra-balance-bench-" + std::to_string(getpid()));
    std::vector<std::string> args{program,  "balance",   "--runs", std::to_string(runsPerPair),
                                  "--seed", "1",         "--jobs", std::to_string(jobs),
                                  "--out",  out.string()};
    int pipeFds[2];
    Result r;
    if (pipe(pipeFds) != 0) return r;
    CoreTimes before = ReadCoreTimes();
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cores) CPU_SET(c, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return r;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    CoreTimes after = ReadCoreTimes();
    for (int c : cores)
        if (static_cast<size_t>(c) < before.busy.size() && static_cast<size_t>(c) < after.busy.size()) {
            r.coresBusySeconds += after.busy[c] - before.busy[c];
            r.coresIdleSeconds += after.idle[c] - before.idle[c];
        }
    // The report's own usage includes every child it waited for.
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::error_code ec;
    fs::remove_all(out, ec);
    if (size_t at = text.find("balance_runs_per_second="); at != std::string::npos)
        r.rate = std::atof(text.c_str() + at + std::strlen("balance_runs_per_second="));
    // "kovra balance: N runs of each of P pairs ..."
    int pairs = 0, each = 0;
    if (size_t at = text.find("kovra balance: "); at != std::string::npos)
        std::sscanf(text.c_str() + at, "kovra balance: %d runs of each of %d pairs", &each, &pairs);
    r.runs = each * pairs;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.rate > 0 && r.runs > 0;
    if (!r.ok) std::fprintf(stderr, "bench_balance: kovra balance at %d jobs failed:\n%s\n", jobs, text.c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int runsPerPair = 20, repeat = 1;
    std::string program = KOVRA_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runsPerPair = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
    }
    // The cores this process may use, in order; each job count takes the first ones.
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> own;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) own.push_back(c);
    if (own.empty()) own.push_back(0);
    std::printf("balance_cores=%zu\nbalance_runs_per_pair=%d\nbalance_load_average_start=%.2f\n", own.size(),
                runsPerPair, LoadAverage());
    std::fflush(stdout);

    Result one;
    bool ok = true;
    std::vector<int> levels;
    for (int jobs : {1, 2, 4, 8})
        if (jobs <= static_cast<int>(own.size())) levels.push_back(jobs);
    if (levels.back() < static_cast<int>(own.size())) levels.push_back(static_cast<int>(own.size()));
    for (int jobs : levels) {
        std::vector<int> cores(own.begin(), own.begin() + jobs);
        Result best;
        for (int round = 0; round < repeat; ++round) {
            Result r = RunBalance(program, cores, runsPerPair);
            if (r.ok && (!best.ok || r.rate > best.rate)) best = r;
        }
        if (!best.ok) {
            ok = false;
            continue;
        }
        if (jobs == 1) one = best;
        double cpuPerRun = best.cpuSeconds / best.runs;
        std::printf("balance_runs_per_second_j%d=%.2f\n", jobs, best.rate);
        if (one.ok) {
            std::printf("balance_scaling_efficiency_j%d=%.3f\n", jobs, best.rate / (jobs * one.rate));
            std::printf("balance_cpu_efficiency_j%d=%.3f\n", jobs, (one.cpuSeconds / one.runs) / cpuPerRun);
        }
        std::printf("balance_cpu_ms_per_run_j%d=%.2f\n", jobs, 1000 * cpuPerRun);
        std::printf("balance_core_busy_percent_j%d=%.1f\n", jobs, 100 * best.cpuSeconds / (jobs * best.wallSeconds));
        std::printf("balance_wall_seconds_j%d=%.2f\n", jobs, best.wallSeconds);
        // Shares of the cores' own time (busy + idle), which the ticks of /proc/stat give in step.
        double coreTime = best.coresBusySeconds + best.coresIdleSeconds;
        if (coreTime > 0) {
            std::printf("balance_cores_idle_percent_j%d=%.1f\n", jobs, 100 * best.coresIdleSeconds / coreTime);
            double others = std::max(0.0, best.coresBusySeconds - best.cpuSeconds);
            std::printf("balance_other_programs_percent_j%d=%.1f\n", jobs, 100 * others / coreTime);
        }
        std::fflush(stdout);
    }
    std::printf("balance_load_average_end=%.2f\n", LoadAverage());
    return ok ? 0 : 1;
}
