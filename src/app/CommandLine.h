// The `kovra` command line: options of a game run and the `prefs` and `events` subcommands, read
// into plain values by a pure function so that every rule can be checked in a table. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

struct CommandLine {
    enum class Command { Run, Prefs, Events, Help };
    Command command = Command::Run;
    bool headless = false;
    std::string dataDir;  // empty: the XDG default
    std::optional<uint64_t> seed;
    std::string configFile;
    std::string scriptFile;
    std::optional<double> maxSeconds;
    std::string screenshotFile;
    std::optional<int> autoplayRuns;
    bool renderThumbnails = false;          // --render-thumbnails: pictures of every level and vehicle
    int playLevel = 0, playVehicle = 0;     // --play L:V: the bot plays this pair only (0: it shops)
    std::string contentDir;                 // empty: found next to the program (see ContentFolder)
    int windowWidth = 0, windowHeight = 0;  // --window WxH; 0: 1280 x 720
    std::string recordFile;                 // --record: each finished run's recording is written here
    std::string replayFile;                 // --replay: plays a recording instead of the game
    bool json = false;                      // events: one JSON array instead of lines
    std::string exportMp4;                  // --export-mp4 (with --replay): the director's cut as an MP4 file
    std::optional<double> clipSeconds;      // --clip-seconds (with --export-mp4): that much around the hardest impact
    bool fixedStep = false;                 // --fixed-step: windowed frames of 1/60 s too, for repeatable screenshots
    bool verbose = false;                   // --verbose: every log line on stderr, not only errors
};

struct CommandLineResult {
    CommandLine options;
    std::string error;  // empty when the line was read
};

// `args` without the program name.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
const char* CommandLineHelp();

}  // namespace kovra
