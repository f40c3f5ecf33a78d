// Remote configuration values as the backends keep them: the registered defaults, the activated
// values (kept in the data folder, so a later start reads them before its own fetch ends) and the
// last fetched ones waiting for activation. The maps: main thread; the file helpers: any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud.h"

namespace kovra {

using RemoteValueMap = std::map<std::string, std::string, std::less<>>;

// What is kept in the data folder between starts.
struct RemoteValuesSnapshot {
    RemoteValueMap values;
    int64_t fetchTimeMs = 0;  // time of the fetch that brought them (Unix milliseconds)
    std::string etag;         // validator of that answer, for If-None-Match
};

// Reads a JSON object of key to text into `out`. A JSON number or boolean is taken as its text;
// any other kind of member is skipped with an error line naming the key and `source`. False with
// `error` set when the text is no JSON object at all.
bool ParseRemoteValues(std::string_view text, const std::string& source, RemoteValueMap& out, std::string& error);

// Loads the kept snapshot. A missing file gives an empty one; a damaged file is renamed aside
// (NAME.damaged-UNIXTIME) with an error line and gives an empty one.
RemoteValuesSnapshot LoadRemoteValues(const std::string& path);
// Writes the snapshot to a temporary file beside `path`, flushed, then renamed over it. False
// with an error line when the disk refused; the older file is then kept as it was.
bool SaveRemoteValues(const std::string& path, const RemoteValuesSnapshot& snapshot);

class RemoteValues {
public:
    void SetDefaults(RemoteValueMap defaults) { defaults_ = std::move(defaults); }
    void SetActivated(RemoteValuesSnapshot snapshot) { activated_ = std::move(snapshot); }
    void SetFetched(RemoteValuesSnapshot snapshot) { fetched_ = std::move(snapshot); }
    // Moves the fetched values into place; returns the new activated snapshot to keep, or nothing
    // when no fetch is waiting.
    std::optional<RemoteValuesSnapshot> Activate();
    const RemoteValuesSnapshot& Activated() const { return activated_; }
    CloudValue Get(std::string_view key) const;

private:
    RemoteValueMap defaults_;
    RemoteValuesSnapshot activated_;
    std::optional<RemoteValuesSnapshot> fetched_;
};

}  // namespace kovra
