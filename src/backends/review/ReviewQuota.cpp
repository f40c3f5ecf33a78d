#include "backends/review/ReviewQuota.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/services/AtomicFile.h"
#include "platform/json.h"
#include "platform/log.h"

namespace kovra {

std::vector<int64_t> ReviewQuota::ShownTimes() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return {};  // never shown
    std::stringstream text;
    text << in.rdbuf();
    JsonResult parsed = JsonValue::Parse(text.str());
    const JsonValue* shown = parsed ? &(*parsed.value)["shown"] : nullptr;
    if (!shown || !shown->IsArray()) {
        // Read as never shown: the worst case is one dialog more than the rule allows.
        Log::Error("Review: " + file_ + " is damaged (" + (parsed ? "no \"shown\" list" : parsed.error) +
                   "); the quota starts afresh");
        return {};
    }
    std::vector<int64_t> times;
    // An entry that is not a number is skipped alone; the rest of the list still counts.
    for (const JsonValue& t : shown->Items())
        if (t.IsNumber()) times.push_back(static_cast<int64_t>(t.AsNumber()));
    return times;
}

// Shows 40, 100 and 200 days ago make three in the window, so the answer is no. Had the oldest
// been exactly 365 days ago, it would fall outside and the answer would be yes.
bool ReviewQuota::Allows(int64_t now) const {
    int inWindow = 0;
    for (int64_t t : ShownTimes()) {
        if (t > now) continue;  // a clock set back: times from the future do not count
        if (now - t < MIN_GAP_SECONDS) return false;
        if (now - t < WINDOW_SECONDS) ++inWindow;
    }
    return inWindow < MAX_PER_WINDOW;
}

bool ReviewQuota::Record(int64_t now) {
    JsonValue list = JsonValue::MakeArray();
    for (int64_t t : ShownTimes())
        if (now - t < WINDOW_SECONDS) list.Push(JsonValue(t));  // older ones no longer matter
    list.Push(JsonValue(now));
    JsonValue root = JsonValue::MakeObject();
    root.Set("shown", std::move(list));
    std::string error;
    if (!WriteFileAtomically(file_, root.Dump() + "\n", error)) {
        Log::Error("Review: cannot keep when the dialog showed (" + error + ")");
        return false;
    }
    return true;
}

}  // namespace kovra
