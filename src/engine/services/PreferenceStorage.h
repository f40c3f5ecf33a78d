// Where PreferenceStore keeps its values: opening and closing the settings database in the data
// folder. Services::Start and Stop call these; tests call them to simulate a restart.
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace kovra::PreferenceStorage {

// Opens (or creates) the database file and loads every stored value. A file that is not a
// readable settings database is renamed aside with a time stamp and an error line, and the
// store starts empty. False when no file could be opened at all: the store then runs in memory
// and every Save fails with an error line. Drops pending changes of a previous open. A folder or
// file the process may not write is opened read-only: the stored values are used, an error line
// says saves will fail, and every Save fails with an error line.
bool Open(const std::string& path);
// Opens an existing file read-only for listing (`kovra prefs`): checks and loads it, never sets
// it aside, never changes its journal mode or anything else. False with an error line when it
// cannot be read as a settings file.
bool OpenForListing(const std::string& path);
// Closes the database without saving; pending changes are dropped.
void Close();
bool IsOpen();
// Called after every committed save: tests look at each state a kill could leave on disk.
void SetAfterCommit(std::function<void()> observer);
bool IsReadOnly();

}  // namespace kovra::PreferenceStorage
