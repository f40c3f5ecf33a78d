// Reading a script. Every line is checked before anything runs, so a typo at the end of a long
// script is reported at once instead of after a minute of play.
#include "app/ScriptReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/log.h"

namespace kovra {
namespace {

// Reads script text into a list of timed actions, or into one error naming the first bad line.
// ParseScript walks the text line by line, cuts comments, splits the rest into words and checks
// the time, the verb and its arguments in that order. Nothing is performed here, and a failure
// discards the actions already read, so a caller gets either the whole script or none of it.
// Sorting by time comes last, once every line has passed.
bool ReadDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole word must be used up, so `2.5s` is refused. from_chars also accepts `inf` and
    // `nan`, which the finite check turns away.
    return ec == std::errc{} && ptr == end && std::isfinite(out);
}

// Splits at any run of white space, which also drops the carriage return of a Windows line end.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

ScriptResult ParseScript(std::string_view text) {
    ScriptResult result;
    int lineNo = 0;
    size_t start = 0;
    // A last line without a newline is still read: `end` becomes the text size and `start` then
    // passes it, which ends the loop. Empty text counts as one blank line and gives no actions and
    // no error.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so error numbers match the file.
        ++lineNo;
        // Cut before splitting, so a name cannot contain `#`: `click a#b` clicks `a`.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;

        auto fail = [&](const std::string& why) {
            result.actions.clear();
            result.error = "line " + std::to_string(lineNo) + ": " + why;
            return result;
        };
        ScriptAction a;
        a.line = lineNo;
        if (!ReadDouble(w[0], a.time) || a.time < 0)
            return fail("the time " + Log::Quote(w[0], 40) + " is not a number of seconds from 0");
        if (a.time > MAX_SCRIPT_SECONDS)
            return fail("the time " + Log::Quote(w[0], 40) + " is past " +
                        std::to_string(static_cast<int>(MAX_SCRIPT_SECONDS)) + " s (one day)");
        if (w.size() < 2) return fail("an action must follow the time");
        const std::string& verb = w[1];
        // Each branch checks this count before it reads w[2] or w[3], which may not exist.
        size_t args = w.size() - 2;
        if (verb == "click" || verb == "screenshot") {
            if (args != 1) return fail(verb + " takes one name");
            a.kind = verb == "click" ? ScriptAction::Kind::Click : ScriptAction::Kind::Screenshot;
            a.name = w[2];
        } else if (verb == "down" || verb == "move") {
            double x = 0, y = 0;
            if (args != 2 || !ReadDouble(w[2], x) || !ReadDouble(w[3], y))
                return fail(verb + " takes two numbers, X and Y");
            a.kind = verb == "down" ? ScriptAction::Kind::Down : ScriptAction::Kind::Move;
            a.point = {static_cast<float>(x), static_cast<float>(y)};
        } else if (verb == "ad") {
            if (args != 1 || (w[2] != "close" && w[2] != "click" && w[2] != "complete"))
                return fail("ad takes close, click or complete");
            a.kind = ScriptAction::Kind::Ad;
            a.name = w[2];
        } else if (verb == "up" || verb == "quit") {
            if (args != 0) return fail(verb + " takes nothing after it");
            a.kind = verb == "up" ? ScriptAction::Kind::Up : ScriptAction::Kind::Quit;
        } else {
            return fail("unknown action " + Log::Quote(verb, 40) + " (click, down, move, up, screenshot, ad, quit)");
        }
        result.actions.push_back(std::move(a));
    }
    // Lines may be written out of order, but the player stops at the first action not yet due, so
    // an early action behind a late one would be held up.
    std::stable_sort(result.actions.begin(), result.actions.end(),
                     [](const ScriptAction& x, const ScriptAction& y) { return x.time < y.time; });
    return result;
}

}  // namespace kovra
