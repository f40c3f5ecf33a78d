// The seam for the autoplay bot (--autoplay N): the run loop asks it for input before every
// frame and stops when it is done. The bot lives in its own source file; until it is written,
// CreateAutoplayBot returns nullptr and the app says so. Main thread only.
#pragma once

#include <memory>

namespace kovra {

class EngineCore;

class AutoplayBot {
public:
    virtual ~AutoplayBot() = default;
    // Before each frame: may set the pointer or click buttons through `core`.
    virtual void BeforeFrame(double elapsedSeconds, EngineCore& core) = 0;
    // True when every run has been played; the loop then ends the program.
    virtual bool Finished() const = 0;
    // Prints one line per run and the summary to stdout at the end.
    virtual void PrintSummary() const = 0;
};

// Makes the bot for `runs` runs, or nullptr when this program has none. With a level and a
// vehicle number (both above 0) it plays that pair every run; otherwise it visits the shop
// before each run, buys what it can afford and plays what it owns.
std::unique_ptr<AutoplayBot> CreateAutoplayBot(int runs, int playLevel = 0, int playVehicle = 0);

}  // namespace kovra
