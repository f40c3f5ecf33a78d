// `kovra`: reads the command line and hands over to the run or the prefs listing.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Balance.h"
#include "app/CommandLine.h"
#include "app/EventsCommand.h"
#include "app/GameRunner.h"
#include "engine/services/ChildProcess.h"

int main(int argc, char** argv) {
    // A clip maker or a balance run ends with the game or balance that started it.
    kovra::ChildProcess::EndWithParentWhenAsked();
    // glibc gives a new thread that allocates an arena of its own (up to eight per core) and keeps
    // what the arenas hold: with a decoder thread per video, resident memory grew run after run
    // (bench_soak: 2.5 kB a run over 3,000 runs; 0.35 with two arenas, flat with one). The game's
    // few worker threads allocate little (steady playback allocates nothing), so one arena it is.
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 1);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "balance")
        return kovra::RunBalance(std::vector<std::string>(args.begin() + 1, args.end()), "/proc/self/exe");
    kovra::CommandLineResult r = kovra::ParseCommandLine(args);
    if (!r.error.empty()) {
        std::fprintf(stderr, "kovra: %s\n", r.error.c_str());
        return 2;
    }
    switch (r.options.command) {
        case kovra::CommandLine::Command::Help: std::fputs(kovra::CommandLineHelp(), stdout); return 0;
        case kovra::CommandLine::Command::Prefs: return kovra::RunPrefs(r.options);
        case kovra::CommandLine::Command::Events: return kovra::RunEvents(r.options);
        case kovra::CommandLine::Command::Run: break;
    }
    return kovra::RunGame(r.options);
}
