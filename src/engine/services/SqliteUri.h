// The SQLite file name that reads a database exactly as it is on disk (no lock, no journal, no
// shared-memory file made): for listings that must only read. Any thread.
#pragma once

#include <cstdio>
#include <string>

namespace kovra {

// file:PATH?immutable=1 with the characters a URI path may not hold escaped. Open it with
// SQLITE_OPEN_READONLY | SQLITE_OPEN_URI.
inline std::string ImmutableSqliteUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

}  // namespace kovra
