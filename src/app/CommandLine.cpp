// Reading the command line. Numbers must be whole and in range; an option given twice keeps the
// last value, as most tools do.
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace kovra {
namespace {

// Succeeds only when from_chars uses up the whole text: "2.5" read as an int stops at the point
// and is refused. Leading spaces and a plus sign are refused too, and so is a minus sign for an
// unsigned type, so "-1" is no seed. A value too large for T is an error instead of wrapping
// round.
template <class T>
bool ReadNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && !text.empty();
}

}  // namespace

// One string literal with static lifetime, so the caller frees nothing. Nothing ties this text to
// the tests in ParseCommandLine: an option added there has to be added here by hand.
const char* CommandLineHelp() {
    return "Usage: kovra [options]\n"
           "       kovra prefs [--data-dir DIR]   print every stored setting as key=value, sorted\n"
           "       kovra events [--data-dir DIR] [--json]   print the kept analytics events, newest last\n"
           "       kovra balance --runs N [--jobs J] [--seed S] [--out DIR] [--content DIR]\n"
           "                     [--levels L,..] [--vehicles V,..]\n"
           "                      bot runs of every level and vehicle pair, reported per pair (see README.md)\n"
           "\n"
           "Options:\n"
           "  --headless          run without a window (also when there is no display)\n"
           "  --data-dir DIR      settings, log and caches (default $XDG_DATA_HOME/kovra or ~/.local/share/kovra)\n"
           "  --seed N            seed of the random source (default: a fresh seed, printed at start)\n"
           "  --config FILE       JSON file whose members override content/config/app.json\n"
           "  --script FILE       scripted input, one timed action a line (see README.md)\n"
           "  --max-seconds S     stop after S seconds of game frames\n"
           "  --screenshot FILE   write the last rendered frame as PNG at the end (offscreen without a display)\n"
           "  --autoplay N        a bot plays N runs, visiting the shop before each\n"
           "  --play L:V          with --autoplay: the bot plays level L with vehicle V every run\n"
           "  --render-thumbnails render every level and vehicle into content/pictures/thumbnails/ (offscreen)\n"
           "  --content DIR       the content folder (default ./content, else the source tree's)\n"
           "  --window WxH        window size in pixels, also the screen of a headless run (default 1280x720)\n"
           "  --record FILE       write each finished run's recording to FILE (see docs/replay-format.md)\n"
           "  --replay FILE       play a recorded run back (no physics); quits at its end\n"
           "  --export-mp4 OUT    with --replay: render the director's cut offscreen to an MP4 file and quit\n"
           "  --clip-seconds S    with --export-mp4: keep S seconds of the cut around its hardest impact\n"
           "  --fixed-step        a window also steps 1/60 s a frame, so a script's screenshots repeat exactly\n"
           "  --verbose           every log line on stderr too, not only the errors (kovra.log has them all)\n"
           "  --help              this text\n";
}

// Walks the arguments once and stops at the first error, so r.error names the earliest problem.
// Values are stored as they are read, so the options may be half filled and count only when
// r.error is empty.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineResult r;
    CommandLine& o = r.options;
    size_t i = 0;
    // A subcommand is recognised only as the first argument; i then starts behind it.
    if (!args.empty() && args[0] == "prefs") {
        o.command = CommandLine::Command::Prefs;
        i = 1;
    } else if (!args.empty() && args[0] == "events") {
        o.command = CommandLine::Command::Events;
        i = 1;
    }
    // Moves i onto the value, so the loop's own ++i then passes both. An empty argument counts as
    // missing, while one that starts with dashes is taken as a value like any other.
    auto value = [&](const std::string& option, std::string& out) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            r.error = option + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    for (; i < args.size() && r.error.empty(); ++i) {
        // Bound to the element and not to i, so it still names the option in messages after value
        // has moved i.
        const std::string& a = args[i];
        std::string text;
        if (a == "--help" || a == "-h") {
            // Returns at once: nothing after --help is looked at, and the combination rules at the
            // end are skipped.
            o.command = CommandLine::Command::Help;
            return r;
        } else if (a == "--data-dir") {
            // Has to stand before the subcommand branches, which turn whatever they do not know
            // into an error.
            value(a, o.dataDir);
        } else if (o.command == CommandLine::Command::Prefs) {
            r.error = "kovra prefs takes only --data-dir, not " + a;
        } else if (o.command == CommandLine::Command::Events && a == "--json") {
            o.json = true;
        } else if (o.command == CommandLine::Command::Events) {
            r.error = "kovra events takes only --data-dir and --json, not " + a;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--config") {
            value(a, o.configFile);
        } else if (a == "--script") {
            value(a, o.scriptFile);
        } else if (a == "--screenshot") {
            value(a, o.screenshotFile);
        } else if (a == "--content") {
            value(a, o.contentDir);
        } else if (a == "--record") {
            value(a, o.recordFile);
        } else if (a == "--replay") {
            value(a, o.replayFile);
        } else if (a == "--export-mp4") {
            value(a, o.exportMp4);
        } else if (a == "--clip-seconds") {
            double seconds = 0;
            // from_chars also reads "nan", which would pass both comparisons, hence isfinite. When
            // value fails, the else branch stores 0, but r.error is already set and ends the loop.
            if (value(a, text) &&
                (!ReadNumber(text, seconds) || !std::isfinite(seconds) || seconds <= 0 || seconds > 600))
                r.error = "--clip-seconds needs a number of seconds above 0 (at most 600), not " + text;
            else o.clipSeconds = seconds;
        } else if (a == "--seed") {
            uint64_t seed = 0;
            if (value(a, text) && !ReadNumber(text, seed)) r.error = "--seed needs a whole number from 0, not " + text;
            else o.seed = seed;
        } else if (a == "--max-seconds") {
            double seconds = 0;
            if (value(a, text) && (!ReadNumber(text, seconds) || !std::isfinite(seconds) || seconds <= 0)) {
                r.error = "--max-seconds needs a number of seconds above 0, not " + text;
            } else {
                o.maxSeconds = seconds;
            }
        } else if (a == "--fixed-step") {
            o.fixedStep = true;
        } else if (a == "--window") {
            // Splits at the first x: "1280x720" gives x = 4, then "1280" and "720". A second x
            // stays in the height text, where ReadNumber stops short and refuses it.
            const size_t x = value(a, text) ? text.find('x') : std::string::npos;
            int w = 0, h = 0;
            // r.error is tested first so that a missing value keeps its own message. The npos test
            // has to come before the substr calls, as npos + 1 wraps to 0 and would read the whole
            // text as the height.
            if (r.error.empty() && (x == std::string::npos || !ReadNumber(text.substr(0, x), w) ||
                                    !ReadNumber(text.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384)) {
                r.error = "--window needs a size like 1280x720 (64 to 16384 pixels a side), not " + text;
            } else {
                o.windowWidth = w;
                o.windowHeight = h;
            }
        } else if (a == "--autoplay") {
            int runs = 0;
            if (value(a, text) && (!ReadNumber(text, runs) || runs < 1))
                r.error = "--autoplay needs a whole number of runs from 1, not " + text;
            else o.autoplayRuns = runs;
        } else if (a == "--render-thumbnails") {
            o.renderThumbnails = true;
        } else if (a == "--play") {
            const size_t colon = value(a, text) ? text.find(':') : std::string::npos;
            int level = 0, vehicle = 0;
            // Both numbers start at 1 because a playLevel of 0 means that no pair was given.
            // Whether the content offers the pair is not known here; CheckPair finds that out when
            // the game starts.
            if (r.error.empty() && (colon == std::string::npos || !ReadNumber(text.substr(0, colon), level) ||
                                    !ReadNumber(text.substr(colon + 1), vehicle) || level < 1 || vehicle < 1)) {
                r.error = "--play needs a level and a vehicle number like 2:3, not " + text;
            } else {
                o.playLevel = level;
                o.playVehicle = vehicle;
            }
        } else {
            r.error = "unknown option " + a + " (see --help)";
        }
    }
    // Rules between options wait for the end of the loop, so --export-mp4 may come before --replay
    // on the line.
    if (r.error.empty() && !o.exportMp4.empty() && o.replayFile.empty()) r.error = "--export-mp4 needs --replay FILE";
    if (r.error.empty() && o.clipSeconds && o.exportMp4.empty()) r.error = "--clip-seconds needs --export-mp4 OUT";
    if (r.error.empty() && !o.replayFile.empty() && (o.autoplayRuns || !o.recordFile.empty()))
        r.error = "--replay plays a recording; it cannot be combined with --autoplay or --record";
    return r;
}

}  // namespace kovra
