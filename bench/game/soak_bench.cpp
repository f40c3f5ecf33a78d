// Soak: 1,000 autoplay runs in one `kovra` process, its resident memory sampled as the runs go
// by. Prints the memory after the first runs and at the end and the growth per run after the
// first 50 (a least-squares slope; flat is the target), in `name_unit=value` lines.
//   bench_soak [RUNS [MAX_SECONDS]]      defaults 1000 and 600
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    double maxSeconds = argc > 2 ? std::atof(argv[2]) : 600;
    char dataDir[] = "/tmp/kovra-soak-XXXXXX";
    if (!mkdtemp(dataDir)) return 1;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    std::string runsText = std::to_string(runs);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(pipeFds[0]);
        const char* args[] = {KOVRA_PROGRAM, "--headless", "--autoplay", runsText.c_str(),
                              "--seed",      "11",         "--content",  KOVRA_SOURCE_DIR "/content",
                              "--data-dir",  dataDir,      nullptr};
        execv(KOVRA_PROGRAM, const_cast<char**>(args));
        _exit(127);
    }
    close(pipeFds[1]);
    std::FILE* out = fdopen(pipeFds[0], "r");
    auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<int, long>> samples;  // (runs finished, resident kB)
    int finished = 0;
    bool stopped = false;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        if (std::string(line).rfind("run ", 0) != 0) continue;
        ++finished;
        samples.emplace_back(finished, ResidentKb(pid));
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > maxSeconds) {
            kill(pid, SIGTERM);
            stopped = true;
            break;
        }
    }
    std::fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string rm = std::string("rm -rf ") + dataDir;
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "bench_soak: could not remove %s\n", dataDir);

    // Least-squares slope of resident memory over the runs after the first 50 (warm-up: caches,
    // templates and the allocator's first arenas).
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [run, kb] : samples) {
        if (run <= 50 || kb < 0) continue;
        n += 1;
        sx += run;
        sy += kb;
        sxx += double(run) * run;
        sxy += double(run) * kb;
    }
    double slope = n > 1 && (n * sxx - sx * sx) != 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    long first = samples.size() > 50 ? samples[49].second : samples.empty() ? 0 : samples.back().second;
    long last = samples.empty() ? 0 : samples.back().second;
    std::printf("soak_runs=%d\n", finished);
    std::printf("soak_seconds=%.1f\n", seconds);
    std::printf("soak_rss_after_50_runs_kb=%ld\n", first);
    std::printf("soak_rss_at_end_kb=%ld\n", last);
    std::printf("soak_rss_growth_per_run_kb=%.3f\n", slope);
    if (stopped) std::printf("soak_stopped_at_time_limit=1\n");
    return finished > 0 ? 0 : 1;
}
