// Reading JSON text: one object of 100,000 members and one list of 100,000 small records, the
// median of 7 rounds. Prints `name_unit=value` lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/json.h"

namespace {

// Builds two large JSON texts in memory, parses each seven times and prints the median, so one
// slow round does not shift the figure.
double MedianMs(const std::string& text) {
    std::vector<double> ms;
    for (int round = 0; round < 7; ++round) {
        auto start = std::chrono::steady_clock::now();
        kovra::JsonResult r = kovra::JsonValue::Parse(text);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // A failed parse is reported on stderr, but its time still counts.
        if (!r) std::fprintf(stderr, "bench_json: %s\n", r.error.c_str());
    }
    std::sort(ms.begin(), ms.end());
    // Index 3 of the seven sorted times.
    return ms[ms.size() / 2];
}

}  // namespace

int main() {
    std::string object = "{";
    std::string list = "[";
    for (int i = 0; i < 100000; ++i) {
        std::string n = std::to_string(i);
        // The comma goes before each member but the first: {"k0":0,"k1":1.
        object.append(i ? ",\"k" : "\"k").append(n).append("\":").append(n);
        list.append(i ? "," : "").append("{\"id\":").append(n).append(",\"name\":\"row\",\"on\":true}");
    }
    object += "}";
    list += "]";
    std::printf("json_object_100k_members_ms=%.2f\n", MedianMs(object));
    std::printf("json_list_100k_records_ms=%.2f\n", MedianMs(list));
    return 0;
}
