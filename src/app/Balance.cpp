// `kovra balance --runs N [--jobs J] [--seed S] [--out DIR] [--content DIR] [--levels L,..] [--vehicles V,..]`:
// N bot runs of every level x vehicle pair (or of the ones named), cut into work units that J child processes of this
// program play
// (`kovra --headless --play L:V --autoplay n`, each in a fresh data folder), then the report.
// The cut and every unit's seed follow from N and S alone, so a seed gives the same report at any J.
#include "app/Balance.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/BalanceReport.h"
#include "app/ContentCatalog.h"
#include "app/GameRunner.h"
#include "app/MissionReport.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/ChildProcess.h"

namespace kovra {

namespace fs = std::filesystem;

namespace {

constexpr int START_COINS = 1000;  // the balance of a first start
// Runs a child plays at most. A process start costs about a run, so a start is a tenth of a unit's
// time or less, yet units this small keep every core busy until the last ones, whatever pair is slow.
constexpr int RUNS_PER_UNIT = 10;

// The cores this process may run on (its affinity, as taskset or a container's CPU set give it),
// not every core of the machine: more children than that only wait for each other.
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Options {
    int runs = 0;
    int jobs = 0;
    uint64_t seed = 1;
    std::string out = "balance";
    std::string content;
    std::vector<int> levels, vehicles;  // the pairs played; empty: all of the catalogue's
};

// One child process's share of the work: some runs of a single pair. `folder` is the child's data
// folder, and the same path with ".out" added receives its stdout.
struct Unit {
    int level = 0, vehicle = 0, runs = 0;
    uint64_t seed = 0;
    std::string folder;
};

// Accepts the text only if all of it is a number that fits T: "12x", an empty string and an
// overflowing value fail, as does "-1" for the unsigned seed.
template <class T>
bool Number(const std::string& text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty();
}

// "1,4,6" into its numbers, each from 1; false on anything else.
bool NumberList(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int n = 0;
        if (!Number(item, n) || n < 1) return false;
        out.push_back(n);
    }
    return !out.empty() && text.back() != ',';
}

std::string ParseOptions(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--runs" && a != "--jobs" && a != "--seed" && a != "--out" && a != "--content" && a != "--levels" &&
            a != "--vehicles")
            return "balance: unknown option " + a + " (see kovra --help)";
        if (i + 1 >= args.size()) return a + " needs a value";
        const std::string& v = args[++i];
        if (a == "--runs") {
            if (!Number(v, o.runs) || o.runs < 1) return "--runs needs a whole number from 1, not " + v;
        } else if (a == "--jobs") {
            if (!Number(v, o.jobs) || o.jobs < 1 || o.jobs > 256)
                return "--jobs needs a whole number from 1 to 256, not " + v;
        } else if (a == "--seed") {
            if (!Number(v, o.seed)) return "--seed needs a whole number from 0, not " + v;
        } else if (a == "--levels" || a == "--vehicles") {
            if (!NumberList(v, a == "--levels" ? o.levels : o.vehicles))
                return a + " needs numbers from 1 separated by commas, not " + v;
        } else if (a == "--out") {
            o.out = v;
        } else {
            o.content = v;
        }
    }
    if (o.runs < 1) return "balance needs --runs N";
    if (o.jobs < 1) o.jobs = UsableCores();
    return "";
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& outFile) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    std::vector<std::string> envStorage;
    std::vector<char*> env = ChildProcess::EnvironmentTiedToThisProcess(envStorage);  // ends with this balance
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "kovra balance: cannot start %s (%s)\n", program.c_str(), std::strerror(rc));
        return -1;
    }
    return pid;
}

// The seed of the `index`-th unit of a pair: from the balance seed and the unit's place alone.
uint64_t UnitSeed(uint64_t seed, int level, int vehicle, int index) {
    std::seed_seq mix{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(level),
                      static_cast<uint32_t>(vehicle), static_cast<uint32_t>(index)};
    uint32_t words[2];
    mix.generate(words, words + 2);
    return static_cast<uint64_t>(words[0]) << 32 | words[1];
}

// Waits for any child, again when a signal interrupts the wait. False when none is left.
bool WaitForChild(pid_t& pid, int& status) {
    do pid = waitpid(-1, &status, 0);
    while (pid < 0 && errno == EINTR);
    return pid >= 0;
}

bool WriteText(const fs::path& file, const std::string& text) {
    std::string error;
    return WriteFileAtomically(file.string(), text, error);
}

}  // namespace

int RunBalance(const std::vector<std::string>& args, const std::string& programPath) {
    Options o;
    if (std::string error = ParseOptions(args, o); !error.empty()) {
        std::fprintf(stderr, "kovra: %s\n", error.c_str());
        return 2;
    }
    std::string error;
    std::string content = FindContentFolder(o.content, error);
    ContentCatalog catalog;
    if (content.empty() || !ReadContentCatalog(content, catalog, error)) {
        std::fprintf(stderr, "kovra balance: %s\n", error.c_str());
        return 2;
    }
    std::vector<BalanceItem> levels, vehicles;
    for (const CatalogItem& i : catalog.levels) levels.push_back({i.no, i.name, i.coins});
    for (const CatalogItem& i : catalog.vehicles) vehicles.push_back({i.no, i.name, i.coins});
    // The pairs played: the named ones only, while the prices stay the whole catalogue's.
    auto chosen = [](const std::vector<BalanceItem>& items, const std::vector<int>& named, const char* what,
                     std::vector<BalanceItem>& played) {
        for (int no : named)
            if (std::none_of(items.begin(), items.end(), [no](const BalanceItem& i) { return i.no == no; })) {
                std::fprintf(stderr, "kovra balance: there is no %s %d\n", what, no);
                return false;
            }
        for (const BalanceItem& i : items)
            if (named.empty() || std::find(named.begin(), named.end(), i.no) != named.end()) played.push_back(i);
        return true;
    };
    std::vector<BalanceItem> playedLevels, playedVehicles;
    if (!chosen(levels, o.levels, "level", playedLevels) || !chosen(vehicles, o.vehicles, "vehicle", playedVehicles))
        return 2;
    std::error_code ec;
    fs::path out = o.out, work = out / "work";
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) {
        std::fprintf(stderr, "kovra balance: cannot make %s (%s)\n", work.string().c_str(), ec.message().c_str());
        return 2;
    }

    size_t pairs = playedLevels.size() * playedVehicles.size();
    // The children start in the level scene: the splash's service waits are not what is measured.
    fs::path childConfig = work / "config.json";
    if (!WriteText(childConfig, "{\"firstScene\": \"MyLevel\"}\n")) {
        std::fprintf(stderr, "kovra balance: cannot write %s\n", childConfig.string().c_str());
        return 2;
    }
    std::vector<Unit> units;
    for (const BalanceItem& l : playedLevels)
        for (const BalanceItem& v : playedVehicles)
            for (int done = 0, index = 0; done < o.runs; done += RUNS_PER_UNIT, ++index) {
                Unit u{l.no, v.no, std::min(RUNS_PER_UNIT, o.runs - done), UnitSeed(o.seed, l.no, v.no, index), ""};
                u.folder = (work / ("unit" + std::to_string(units.size()))).string();
                units.push_back(u);
            }
    std::printf("kovra balance: %d runs of each of %zu pairs in %zu units over %d jobs\n", o.runs, pairs, units.size(),
                o.jobs);
    std::fflush(stdout);

    auto started = std::chrono::steady_clock::now();
    std::map<pid_t, size_t> running;
    size_t next = 0;
    int failed = 0;
    bool startFailed = false;  // then no unit starts any more, yet the running ones are waited for
    while ((next < units.size() && !startFailed) || !running.empty()) {
        while (next < units.size() && !startFailed && static_cast<int>(running.size()) < o.jobs) {
            const Unit& u = units[next];
            std::vector<std::string> a{"--headless",
                                       "--content",
                                       content,
                                       "--config",
                                       childConfig.string(),
                                       "--data-dir",
                                       u.folder,
                                       "--seed",
                                       std::to_string(u.seed),
                                       "--play",
                                       std::to_string(u.level) + ":" + std::to_string(u.vehicle),
                                       "--autoplay",
                                       std::to_string(u.runs)};
            fs::create_directories(u.folder, ec);
            pid_t pid = Spawn(programPath, a, u.folder + ".out");
            if (pid < 0) startFailed = true;
            else running[pid] = next++;
        }
        int status = 0;
        pid_t done = 0;
        if (running.empty()) continue;
        if (!WaitForChild(done, status)) {
            std::fprintf(stderr, "kovra balance: lost %zu children (%s)\n", running.size(), std::strerror(errno));
            failed += static_cast<int>(running.size());
            break;
        }
        if (running.erase(done) && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++failed;
    }
    if (startFailed) {
        std::fprintf(stderr, "kovra balance: stopped after %zu of %zu units could start; no report written\n", next,
                     units.size());
        fs::remove_all(work, ec);
        return 1;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::vector<BalanceRun> runs;
    std::vector<MissionShare> missions;
    for (const Unit& u : units) {
        std::ifstream in(u.folder + ".out", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<BalanceRun> got = ParseRunLines(text.str());
        CountMissionLines(text.str(), missions);
        runs.insert(runs.end(), got.begin(), got.end());
    }
    std::vector<PairFigures> figures = FiguresByPair(runs);
    BalanceSummary summary = Summarise(runs, levels, vehicles, START_COINS);
    bool written = WriteText(out / "pairs.csv", PairsCsv(figures)) && WriteText(out / "runs.csv", RunsCsv(runs)) &&
                   WriteText(out / "bands.svg", BandsSvg(figures, summary)) &&
                   WriteText(out / "missions.csv", MissionsCsv(missions));
    std::fputs(SummaryText(figures, summary).c_str(), stdout);
    std::fputs(MissionSummaryText(missions, summary.totalPrice, summary.startCoins, summary.medianCoins).c_str(),
               stdout);
    std::printf("balance: %s/pairs.csv, runs.csv, missions.csv and bands.svg%s\n", out.string().c_str(),
                written ? "" : " NOT written");
    std::printf("balance_runs_per_second=%.2f\nbalance_jobs=%d\n", wall > 0 ? runs.size() / wall : 0.0, o.jobs);
    if (failed) std::printf("balance: %d of %zu units failed\n", failed, units.size());
    size_t expected = static_cast<size_t>(o.runs) * pairs;
    if (runs.size() < expected) std::printf("balance: %zu of %zu runs reported\n", runs.size(), expected);
    fs::remove_all(work, ec);
    return failed || !written ? 1 : 0;
}

}  // namespace kovra
