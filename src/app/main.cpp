// `kovra`: reads the command line and hands over to the run or the prefs listing.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Balance.h"
#include "app/CommandLine.h"
#include "app/EventsCommand.h"
#include "app/GameRunner.h"

int main(int argc, char** argv) {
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
