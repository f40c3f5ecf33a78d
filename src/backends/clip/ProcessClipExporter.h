// Makes clips in a child process: the program itself, run as `kovra --replay /dev/fd/3
// --export-mp4 OUT` with the recording in an unnamed file as its descriptor 3, renders the
// director's cut offscreen and encodes it while the game stays responsive; it ends when the game
// ends, however the game ends. Its
// progress lines ("export: frame N/M") come back through a pipe read by a thread of its own and
// reach the game only through the main-thread queue. Start and Busy: main thread only.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clip.h"

namespace kovra {

class ProcessClipExporter final : public ClipExporter {
public:
    // `program`: the kovra executable; `extraArgs` go after the export's own (e.g. --content DIR).
    ProcessClipExporter(std::string program, std::vector<std::string> extraArgs);
    // Ends a clip still being made (its child only) and waits for the reader.
    ~ProcessClipExporter() override;

    bool Start(const RunRecording& recording, const std::string& outPath,
               std::function<void(const ClipProgress&)> onProgress, std::string& error) override;
    bool Busy() const override;

    // Reads one progress line; false when it is not one.
    static bool ParseProgress(const std::string& line, int& frames, int& total);

    struct State;

private:
    std::string program_;
    std::vector<std::string> extraArgs_;
    std::shared_ptr<State> state_;
    std::thread reader_;
};

}  // namespace kovra
