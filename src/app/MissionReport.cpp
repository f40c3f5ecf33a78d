/*
 * Turns bot output into tallies per mission and prints them as CSV and as summary text.
 * CountMissionLines adds to the caller's vector, so calling it for one unit after another sums
 * their runs. Slot finds or creates the entry, so a run line may come before the mission line that
 * brings its coins and text.
 */
#include "app/MissionReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace kovra {

namespace {

// The reference points into the vector, so it holds only until a later call inserts an entry.
MissionShare& Slot(std::vector<MissionShare>& shares, int level, int index) {
    auto it = std::find_if(shares.begin(), shares.end(),
                           [&](const MissionShare& s) { return s.level == level && s.index == index; });
    if (it != shares.end()) return *it;
    MissionShare s;
    s.level = level;
    s.index = index;
    // Kept sorted by level and index, so the report reads in order whatever unit came first.
    auto at = std::find_if(shares.begin(), shares.end(), [&](const MissionShare& o) {
        return o.level > level || (o.level == level && o.index > index);
    });
    return *shares.insert(at, s);
}

std::string Percent(double share) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", share * 100);
    return buffer;
}

// A CSV field: quoted, with quotes doubled, as mission texts may hold commas.
std::string Field(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

void CountMissionLines(const std::string& text, std::vector<MissionShare>& shares) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        int level = 0, index = 0, coins = 0, used = 0;
        if (line.rfind("mission ", 0) == 0) {
            // %n is not counted in the 3 and is reached only if the colon matched, so used > 0
            // proves the prefix is complete. For "mission 1 2 coins 500: Hit" it is 23, where the
            // text starts.
            if (std::sscanf(line.c_str(), "mission %d %d coins %d: %n", &level, &index, &coins, &used) == 3 &&
                used > 0 && level > 0 && index > 0) {
                MissionShare& s = Slot(shares, level, index);
                // Overwritten, not added: the same mission line from another unit leaves runs and
                // met alone.
                s.coins = coins;
                s.text = line.substr(static_cast<size_t>(used));
            }
            continue;
        }
        if (line.rfind("run ", 0) != 0) continue;
        const size_t levelAt = line.find(": level ");
        const size_t metAt = line.rfind(" missions ");
        if (levelAt == std::string::npos || metAt == std::string::npos) continue;
        if (std::sscanf(line.c_str() + levelAt, ": level %d", &level) != 1 || level <= 0) continue;
        // 10 is the length of " missions " with both spaces, so the flags come next.
        std::istringstream rest(line.substr(metAt + 10));
        std::string flags;
        rest >> flags;
        if (flags == "-") continue;
        if (flags.find_first_not_of("01") != std::string::npos) continue;  // a damaged line counts nowhere
        for (size_t i = 0; i < flags.size(); ++i) {
            // Flags "010" give missions 1 to 3 a run each, but only mission 2 a met.
            MissionShare& s = Slot(shares, level, static_cast<int>(i) + 1);
            ++s.runs;
            s.met += flags[i] == '1';
        }
    }
}

std::string MissionsCsv(const std::vector<MissionShare>& shares) {
    std::string out = "level,mission,coins,runs,met,share\n";
    char share[32];
    for (const MissionShare& s : shares) {
        std::snprintf(share, sizeof share, "%.3f", s.Share());
        out += std::to_string(s.level) + "," + Field(s.text) + "," + std::to_string(s.coins) + "," +
               std::to_string(s.runs) + "," + std::to_string(s.met) + "," + share + "\n";
    }
    return out;
}

std::string MissionSummaryText(const std::vector<MissionShare>& shares, long long totalPrice, int startCoins,
                               double medianCoins) {
    std::string out;
    long long pay = 0;
    int fine = 0;
    for (const MissionShare& s : shares) {
        pay += s.coins;
        // A mission with no runs also counts as never met. The upper limit is strict: 9 of 10 runs
        // is still fine, 10 of 10 is not.
        const bool never = s.met == 0, always = s.Share() > MISSION_NEARLY_EVERY_RUN;
        fine += !never && !always;
        out += "mission level " + std::to_string(s.level) + " \"" + s.text + "\": met by " + Percent(s.Share()) +
               " of " + std::to_string(s.runs) + " runs" +
               (never    ? " (NEVER MET)"
                : always ? " (MET BY NEARLY EVERY RUN)"
                         : "") +
               "\n";
    }
    // Price 10000, 500 at the start and 1500 from missions leave 8000 to earn, or 20.0 runs at a
    // median of 400. A surplus is clamped to 0, and a median of 0 prints 0.0 rather than dividing.
    const double toEarn = std::max(0.0, static_cast<double>(totalPrice - startCoins - pay));
    char runs[32];
    std::snprintf(runs, sizeof runs, "%.1f", medianCoins > 0 ? toEarn / medianCoins : 0.0);
    out += "balance: missions met by some runs and by at most " + Percent(MISSION_NEARLY_EVERY_RUN) + ": " +
           std::to_string(fine) + " of " + std::to_string(shares.size()) + "; they pay " + std::to_string(pay) +
           " coins in all, and with them " + runs + " median runs unlock it all\n";
    return out;
}

}  // namespace kovra
