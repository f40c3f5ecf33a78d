/*
 * Fills the bracketed macros of an ad address. ExpandVastMacros copies the address piece by piece
 * and asks Value for each name it finds; a known value goes in percent-encoded, an unknown macro
 * is copied with its brackets. The functions keep no state but a random generator per thread, so
 * they can run on several threads at once.
 */
#include "backends/ads/VastMacros.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace kovra {

std::string VastUrlEncoded(const std::string& text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // unsigned char keeps bytes above 127 from turning negative, which isalnum and the table index
    // could not take. A ':' is 0x3A and becomes %3A.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string VastTimecode(double seconds) {
    // Rounded once to whole milliseconds before splitting, so a carry reaches the larger fields:
    // 59.9996 gives 00:01:00.000, not a seconds field of 60. Negative input counts as 0.
    long long ms = std::llround(std::max(0.0, seconds) * 1000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

namespace {

uint32_t RandomEightDigits() {
    thread_local std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(10000000, 99999999)(random);
}

// ISO 8601 in UTC with milliseconds and the zone offset: 2026-01-17T08:15:07.127+00:00.
std::string Timestamp(std::chrono::system_clock::time_point now) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

std::string Value(const std::string& name, const VastMacroValues& v, bool& known) {
    known = true;
    if (name == "CACHEBUSTING") return std::to_string(v.cacheBuster ? v.cacheBuster : RandomEightDigits());
    if (name == "TIMESTAMP") return Timestamp(v.now);
    if (name == "ERRORCODE") return std::to_string(v.errorCode);
    if (name == "REASON") return std::to_string(v.reason);
    // Negative values are codes such as -1 and -2 and go out as numbers; VastTimecode would turn
    // them into 00:00:00.000.
    if (name == "ADPLAYHEAD")
        return v.adPlayheadSeconds < 0 ? std::to_string(std::lround(v.adPlayheadSeconds))
                                       : VastTimecode(v.adPlayheadSeconds);
    if (name == "ASSETURI") return v.assetUri.empty() ? "-2" : v.assetUri;
    if (name == "LIMITADTRACKING") return v.childDirected ? "1" : "0";
    if (name == "REGULATIONS") return v.childDirected ? "coppa:1" : "coppa:0";
    known = false;
    return {};
}

}  // namespace

std::string ExpandVastMacros(const std::string& address, const VastMacroValues& values) {
    std::string out;
    out.reserve(address.size() + 32);
    size_t at = 0;
    while (at < address.size()) {
        size_t open = address.find('[', at);
        if (open == std::string::npos) break;
        size_t close = address.find(']', open + 1);
        if (close == std::string::npos) break;
        open = address.rfind('[', close);  // "[x[CACHEBUSTING]": the macro is the inner one
        out.append(address, at, open - at);
        std::string name = address.substr(open + 1, close - open - 1);
        bool known = false;
        std::string value = Value(name, values, known);
        if (known) out += VastUrlEncoded(value);
        else out.append(address, open, close - open + 1);
        // The search goes on behind the macro in the source address, so an inserted value is not
        // itself searched for macros.
        at = close + 1;
    }
    // Takes the text after the last macro, including a '[' that is never closed.
    out.append(address, at, std::string::npos);
    return out;
}

}  // namespace kovra
