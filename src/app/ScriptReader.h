// Scripted input: the text of a --script file read into timed actions by a pure function.
// One action a line, seconds since start first: `2.5 click NAME`, `3 down X Y`, `3.1 move X Y`,
// `3.2 up`, `4 screenshot FILE`, `5 ad close|click|complete`, `9 quit`; blank lines and `#`
// comments are allowed. Error texts quote the words they name (escaped and cut: they come
// from a file).
// Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace kovra {

struct ScriptAction {
    enum class Kind { Click, Down, Move, Up, Screenshot, Ad, Quit };
    double time = 0;  // seconds of game frames since start
    Kind kind = Kind::Quit;
    std::string name;  // Click: button or handler name; Screenshot: file; Ad: close, click or complete
    Vec2 point;        // Down, Move: screen pixels, origin bottom-left
    int line = 0;      // where it was written, for error lines while it runs
};

struct ScriptResult {
    std::vector<ScriptAction> actions;  // in time order; equal times keep file order
    std::string error;                  // "line N: ..." for the first line that cannot be read
};

// Times past one day of game frames are refused: such a script would never end a headless run.
constexpr double MAX_SCRIPT_SECONDS = 86400;

ScriptResult ParseScript(std::string_view text);

}  // namespace kovra
