// How often the desktop review flow may show its dialog, as the phone stores ration theirs: at
// most once in 30 days and three times in 365 days. The times it showed are kept in a small JSON
// file in the data folder, written to a temporary name and renamed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class ReviewQuota {
public:
    static constexpr int64_t DAY_SECONDS = 24 * 60 * 60;
    static constexpr int64_t MIN_GAP_SECONDS = 30 * DAY_SECONDS;
    static constexpr int64_t WINDOW_SECONDS = 365 * DAY_SECONDS;
    static constexpr int MAX_PER_WINDOW = 3;

    explicit ReviewQuota(std::string file) : file_(std::move(file)) {}

    // True when a dialog may show at `now` (seconds since the epoch).
    bool Allows(int64_t now) const;
    // Notes a dialog shown at `now`; false (with an error line) when the file cannot be written.
    bool Record(int64_t now);
    std::vector<int64_t> ShownTimes() const;

private:
    std::string file_;
};

}  // namespace kovra
