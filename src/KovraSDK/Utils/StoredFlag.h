// Booleans in the stored settings: kept as integers, read as true only for a stored 1, written as
// 1 or 0 and saved at once. One place for the rule that every stored flag of the game follows.
// Main thread only, like PreferenceStore.
#pragma once

#include <string>

#include "platform/prefs.h"

namespace kovra::StoredFlag {

inline bool Get(const std::string& key, bool defaultValue) {
    return PreferenceStore::GetInt(key, defaultValue ? 1 : 0) == 1;
}

inline void Set(const std::string& key, bool value) {
    PreferenceStore::SetInt(key, value ? 1 : 0);
    PreferenceStore::Save();
}

}  // namespace kovra::StoredFlag
