// Scenario benchmark: `kovra balance --runs 20` (every level x vehicle pair, each cut into several
// units) as a child process, once over every core and once over one, to see how the report scales
// with the processes.
// Summary lines: balance_runs_per_second_all_cores, balance_runs_per_second_one_core,
// balance_scaling_percent (all-core rate over cores x one-core rate).
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// The rate `kovra balance` reports, or -1.
double RunsPerSecond(int jobs) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / ("kovra-balance-bench-" + std::to_string(jobs));
    std::string command = std::string("'") + KOVRA_PROGRAM + "' balance --runs 20 --seed 1 --jobs " +
                          std::to_string(jobs) + " --out '" + out.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[512];
    double rate = -1;
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "balance_runs_per_second=%lf", &rate) == 1) {}
    int rc = pclose(pipe);
    fs::remove_all(out);
    return rc == 0 ? rate : -1;
}

}  // namespace

int main() {
    // The cores this process may use, as `kovra balance` counts them (taskset narrows both).
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = sched_getaffinity(0, sizeof set, &set) == 0
                    ? std::max(1, CPU_COUNT(&set))
                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    double all = RunsPerSecond(cores);
    double one = RunsPerSecond(1);
    std::printf("balance_cores=%d\nbalance_runs_per_second_all_cores=%.2f\nbalance_runs_per_second_one_core=%.2f\n",
                cores, all, one);
    std::printf("balance_scaling_percent=%.0f\n", one > 0 ? 100.0 * all / (cores * one) : 0.0);
    return all > 0 && one > 0 ? 0 : 1;
}
