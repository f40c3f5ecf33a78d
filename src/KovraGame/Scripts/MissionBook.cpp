/*
 * Reads mission definitions from JSON into lists keyed by level number and judges finished runs
 * against them. Load passes the file's text to Parse, which sends each entry through ReadMission
 * and keeps it only if it is valid, fits the level's limit and repeats no earlier key; the others
 * are logged and skipped, so one bad entry does not cost the rest. Met fetches the figure through
 * StatOf and compares it with the mission's bound.
 */
#include "KovraGame/Scripts/MissionBook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/assets.h"
#include "platform/json.h"
#include "platform/log.h"

namespace kovra {

namespace {

std::unique_ptr<MissionBook> g_shared;

// Gives the bound as it appears in the stored key: 3000 becomes "3000", and 2.5 and 2.50 both
// become "2.5". A different format would change the keys, and missions already met would count as
// open again.
std::string ValueText(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// One mission entry, or false with the reason.
bool ReadMission(const JsonValue& entry, int levelNo, Mission& m, std::string& why) {
    // The comma operator sets the reason first and then returns false, here and in the checks
    // below.
    if (!entry.IsObject()) return why = "is not an object", false;
    m.text = entry.GetString("text");
    m.stat = entry.GetString("stat");
    if (m.text.empty()) return why = "has no \"text\"", false;
    const auto& stats = MissionBook::STATS();
    if (std::find(stats.begin(), stats.end(), m.stat) == stats.end())
        return why = "asks for \"" + m.stat + "\", which is not a figure of a run", false;
    const JsonValue* least = entry.Find("atLeast");
    const JsonValue* most = entry.Find("atMost");
    // Equal null tests mean that both bounds are present or both are missing; either way the entry
    // has no single condition to test.
    if ((least != nullptr) == (most != nullptr)) return why = "needs one of \"atLeast\" and \"atMost\"", false;
    const JsonValue& bound = least ? *least : *most;
    if (!bound.IsNumber() || !std::isfinite(bound.AsNumber())) return why = "has a bound that is not a number", false;
    m.atMost = most != nullptr;
    m.value = bound.AsNumber();
    const JsonValue& coins = entry["coins"];
    // Coins may be left out: a null value passes this check and AsInt then falls back to 0. The
    // upper limit keeps the amount within a 32-bit int.
    if (!coins.IsNull() && (!coins.IsNumber() || coins.AsNumber() < 0 || coins.AsNumber() > 1e9))
        return why = "has \"coins\" that are not a whole number from 0", false;
    m.coins = coins.AsInt(0);
    // Level 1 with at least 3000 damage gives "Mission.1.damage.atLeast.3000". Text and coins are
    // not part of the key, so they can be edited without reopening a met mission; a change of
    // level, figure or bound makes it a new one.
    m.key = "Mission." + std::to_string(levelNo) + "." + m.stat + (m.atMost ? ".atMost." : ".atLeast.") +
            ValueText(m.value);
    return true;
}

}  // namespace

// Must list the same names as StatOf. A name only here would load but never be met, and a name
// only there would be refused by ReadMission.
const std::vector<std::string>& MissionBook::STATS() {
    static const std::vector<std::string> names{"damage",      "coins",       "seconds",       "truckDistance",
                                                "riderHeight", "riderRise",   "riderDistance", "hits",
                                                "headHits",    "jumpSeconds", "blasts"};
    return names;
}

MissionBook MissionBook::Load(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        Log::Error("Missions: cannot read " + fullPath + "; no missions this time");
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), fullPath);
}

MissionBook MissionBook::Parse(std::string_view text, const std::string& fileName) {
    MissionBook book;
    JsonResult parsed = JsonValue::Parse(text);
    const JsonValue* levels = parsed ? parsed.value->Find("levels") : nullptr;
    if (!levels || !levels->IsArray()) {
        Log::Error("Missions: " + fileName + " is not an object with a \"levels\" list" +
                   (parsed ? std::string() : " (" + parsed.error + ")") + "; no missions this time");
        return book;
    }
    for (const JsonValue& level : levels->Items()) {
        const int no = level.GetInt("level", 0);
        const JsonValue& list = level["missions"];
        if (no <= 0 || !list.IsArray()) {
            Log::Error("Missions: " + fileName +
                       ": an entry of \"levels\" without a level number or a \"missions\" list is left out");
            continue;
        }
        // Creates the list on first use and finds it again if the file names the level twice, so
        // both entries share one limit and one duplicate check.
        std::vector<Mission>& missions = book.levels_[no];
        for (const JsonValue& entry : list.Items()) {
            Mission m;
            std::string why;
            const std::string where =
                fileName + ": level " + std::to_string(no) + " mission " + std::to_string(missions.size() + 1) + " ";
            if (!ReadMission(entry, no, m, why)) {
                Log::Error("Missions: " + where + why + "; it is left out");
            } else if (missions.size() == MAX_PER_LEVEL) {
                Log::Error("Missions: " + where + "is one more than " + std::to_string(MAX_PER_LEVEL) +
                           " a level holds; it is left out");
            } else if (std::any_of(missions.begin(), missions.end(),
                                   [&](const Mission& o) { return o.key == m.key; })) {
                Log::Error("Missions: " + where + "asks the same as an earlier one; it is left out");
            } else {
                missions.push_back(std::move(m));
            }
        }
    }
    return book;
}

const MissionBook& MissionBook::Shared() {
    if (!g_shared) g_shared = std::make_unique<MissionBook>(Load(Content::FullPath(FILE)));
    return *g_shared;
}

// Destroys the shared book, so references obtained earlier from Shared() or its ForLevel() must
// not be used afterwards.
void MissionBook::ForgetShared() { g_shared.reset(); }

const std::vector<Mission>& MissionBook::ForLevel(int levelNo) const {
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<Mission> none;
    auto it = levels_.find(levelNo);
    return it == levels_.end() ? none : it->second;
}

// Leaves out untouched when the name is unknown, so the result has to be checked before out is
// used.
bool MissionBook::StatOf(const RunSummary& run, const std::string& stat, double& out) {
    if (stat == "damage") out = run.damage;
    else if (stat == "coins") out = run.coins;
    else if (stat == "seconds") out = run.seconds;
    else if (stat == "truckDistance") out = run.truckDistance;
    else if (stat == "riderHeight") out = run.riderHeight;
    else if (stat == "riderRise") out = run.riderRise;
    else if (stat == "riderDistance") out = run.riderDistance;
    else if (stat == "hits") out = run.hits;
    else if (stat == "headHits") out = run.headHits;
    else if (stat == "jumpSeconds") out = run.jumpSeconds;
    else if (stat == "blasts") out = run.blasts;
    else return false;
    return true;
}

bool MissionBook::Met(const Mission& mission, const RunSummary& run) {
    double v = 0;
    if (!StatOf(run, mission.stat, v)) return false;
    // A run without a jump has no jump time: "jump free within a second" is not met by staying on.
    if (mission.stat == "jumpSeconds" && run.jumpSeconds < 0) return false;
    // Both bounds are inclusive: exactly 3000 damage meets "at least 3000" as well as "at most
    // 3000".
    return mission.atMost ? v <= mission.value : v >= mission.value;
}

}  // namespace kovra
