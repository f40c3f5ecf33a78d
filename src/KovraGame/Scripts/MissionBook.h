// The missions of every level, read from content/config/missions.json: what each asks of a run
// (a figure of the run summary at least or at most a value), the coins it pays once and the key
// it is stored under. The one reader of that file; the level scene, the shop rows and the
// balance report all go through it. Plain values; Load and Parse may run on any thread, Shared()
// on the main thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "KovraGame/Scripts/RunSummary.h"

namespace kovra {

struct Mission {
    std::string text;  // what the start menu shows: "Deal 3,000 damage"
    std::string stat;  // a figure of the run summary (MissionBook::STATS)
    bool atMost = false;
    double value = 0;
    int coins = 0;    // paid the first time the mission is met
    std::string key;  // stored setting: "Mission.<level>.<stat>.<atLeast|atMost>.<value>"
};

class MissionBook {
public:
    static constexpr const char* FILE = "config/missions.json";
    static constexpr size_t MAX_PER_LEVEL = 3;  // one star each in the shop row
    // The figures a mission may ask for, as they are spelt in the file.
    static const std::vector<std::string>& STATS();

    // Reads the file; a missing or damaged file gives one error line and an empty book (no
    // missions anywhere, nothing paid), a damaged mission an error line and is left out.
    static MissionBook Load(const std::string& fullPath);
    static MissionBook Parse(std::string_view text, const std::string& fileName);
    // The book of the content folder, read on first use.
    static const MissionBook& Shared();
    static void ForgetShared();  // the next Shared() reads the file again (tests, a new content root)

    const std::vector<Mission>& ForLevel(int levelNo) const;  // empty for a level without missions
    const std::map<int, std::vector<Mission>>& Levels() const { return levels_; }

    // The figure `stat` of a run; false for a name that is not one.
    static bool StatOf(const RunSummary& run, const std::string& stat, double& out);
    static bool Met(const Mission& mission, const RunSummary& run);

private:
    std::map<int, std::vector<Mission>> levels_;
};

}  // namespace kovra
