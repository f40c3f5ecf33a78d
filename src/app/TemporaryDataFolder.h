// A data folder of a run's own, for runs that must leave the player's settings alone (a replay, an
// export, the thumbnails, a bot playing one fixed pair): made new under the system's temporary
// folder with a unique name that carries the process id, removed when this object ends. A folder
// whose process is gone (killed before it could remove it) is removed by the next one made.
// Main thread only.
#pragma once

#include <string>

namespace kovra {

class TemporaryDataFolder {
public:
    TemporaryDataFolder() = default;
    ~TemporaryDataFolder();
    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;

    // Removes the folders left by processes that are gone, then makes a new one under `parent`
    // (empty: the system's temporary folder). False with `error` when none can be made.
    bool Make(std::string& error, const std::string& parent = "");
    const std::string& Path() const { return path_; }
    // Removes the folder now (the destructor does it otherwise).
    void Remove();

    // The folders of gone processes under `parent` that Make removes; how many it removed.
    static int RemoveLeftovers(const std::string& parent);

private:
    std::string path_;
};

}  // namespace kovra
