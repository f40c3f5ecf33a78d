// Loads a backend that this program keeps as a module of its own (a shared object next to it,
// dlopen'ed when first needed, so runs that never need it never load its libraries). The callers,
// one per module, keep the table for the life of the process; the module is never unloaded.
#pragma once

namespace kovra {

// The address of `entry` in the module `file` of the program's own folder (/proc/self/exe), or
// nullptr with one error line "TAG: ... cannot be loaded (why); WITHOUT".
void* FindModuleEntry(const char* file, const char* entry, const char* tag, const char* without);

// The table that the module's entry `const Table* entry()` returns, or nullptr as above.
template <class Table>
const Table* LoadModuleTable(const char* file, const char* entry, const char* tag, const char* without) {
    using Entry = const Table* (*)();
    void* found = FindModuleEntry(file, entry, tag, without);
    return found ? reinterpret_cast<Entry>(found)() : nullptr;
}

}  // namespace kovra
