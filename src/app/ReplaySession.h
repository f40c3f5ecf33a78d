// `--record FILE` and `--replay FILE [--export-mp4 OUT]`: hands the record path to the game's
// recorder, and plays a recording back on the level and vehicle it was made with (a fresh
// temporary settings folder is used, so the player's stored selection stays as it was). The
// replay lives in its own source file; without the game, ReplaySessionNone refuses it. Main thread.
#pragma once

#include <memory>
#include <string>

namespace kovra {

class EngineCore;

class ReplaySession {
public:
    virtual ~ReplaySession() = default;
    // After the first scene is loaded: builds the recorded level and vehicle and starts playing.
    virtual bool Start(EngineCore& core, std::string& error) = 0;
    // After every frame (the export reads the frame here).
    virtual void AfterFrame(EngineCore& core) = 0;
    // True when the replay (or the export) is over; `ok` false when it failed.
    virtual bool Finished(bool& ok) const = 0;
    // Frame length the loop must use (the export renders at its own frame rate); 0: the usual.
    virtual float FixedFrameSeconds() const = 0;
    virtual void PrintSummary() const = 0;
};

// Reads the recording; nullptr with `error` when the file is refused or replays are not built.
// `clipSeconds` > 0 keeps that much of the export around the hardest impact.
std::unique_ptr<ReplaySession> CreateReplaySession(const std::string& recordingFile, const std::string& exportMp4,
                                                   double clipSeconds, std::string& error);
// The scene a replay starts from (instead of the splash).
const char* ReplaySceneName();
// Hands `--record FILE` to the recorder (empty: no file).
void ConfigureRecording(const std::string& recordFile);
// Writes a run still being recorded when the program ends (cut short by --max-seconds).
void FlushRecording();

}  // namespace kovra
