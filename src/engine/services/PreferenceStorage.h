// Where PreferenceStore keeps its values: opening and closing the settings database in the data
// folder. Services::Start and Stop call these; tests call them to simulate a restart.
// Main thread only.
#pragma once

#include <string>

namespace kovra::PreferenceStorage {

// Opens (or creates) the database file and loads every stored value. A file that is not a
// readable settings database is renamed aside with a time stamp and an error line, and the
// store starts empty. False when no file could be opened at all: the store then runs in memory
// and every Save fails with an error line. Drops pending changes of a previous open.
bool Open(const std::string& path);
// Closes the database without saving; pending changes are dropped.
void Close();
bool IsOpen();

}  // namespace kovra::PreferenceStorage
