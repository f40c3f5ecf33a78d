// The VAST macros the client fills in every address it calls (the ad request, wrapper tags,
// Impression, Tracking, ClickTracking, ClickThrough, Error): each known one with its value,
// URL-encoded, or the standard's -1 (unknown) / -2 (not applicable); a macro the client does not
// know stays as it is written. Pure functions; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kovra {

struct VastMacroValues {
    int errorCode = -2;             // [ERRORCODE]: Error addresses only
    double adPlayheadSeconds = -2;  // [ADPLAYHEAD]: where the creative is; -1 unknown, -2 no video
    std::string assetUri;           // [ASSETURI]: the creative's file address; empty: not applicable
    bool childDirected = false;     // [REGULATIONS] "coppa:1"; [LIMITADTRACKING] 1
    int reason = -2;                // [REASON]: verificationNotExecuted only
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();  // [TIMESTAMP]
    uint32_t cacheBuster = 0;  // [CACHEBUSTING]: 0 draws a random 8-digit number
};

std::string ExpandVastMacros(const std::string& address, const VastMacroValues& values);

// "HH:MM:SS.mmm", as [ADPLAYHEAD] and the document's offsets are written.
std::string VastTimecode(double seconds);
// Percent-encodes everything but the unreserved characters.
std::string VastUrlEncoded(const std::string& text);

}  // namespace kovra
