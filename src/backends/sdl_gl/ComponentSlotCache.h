// A per-component memo of an asset resolved from a content path (mesh, picture, font), indexed by
// the component's engine slot so that a frame resolves each asset with an index and a string
// compare instead of a lookup by name. Main thread only; owned by the renderer part that uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/object.h"

namespace kovra {

template <class T>
class ComponentSlotCache {
public:
    // The value stored for this component while its key is unchanged; nullptr otherwise.
    T* Find(ComponentHandle h, const std::string& key) const {
        if (h.index >= entries_.size()) return nullptr;
        const Entry& e = entries_[h.index];
        return e.generation == h.generation && e.value && e.key == key ? e.value : nullptr;
    }
    void Store(ComponentHandle h, const std::string& key, T* value) {
        if (h.generation == 0 || h.index >= MAX_SLOTS) return;  // not an engine component: no memo
        if (h.index >= entries_.size()) entries_.resize(h.index + 1);
        Entry& e = entries_[h.index];
        e.generation = h.generation;
        e.key = key;
        e.value = value;
    }
    void Clear() { entries_.clear(); }

private:
    static constexpr uint32_t MAX_SLOTS = 1u << 20;
    struct Entry {
        uint32_t generation = 0;
        std::string key;
        T* value = nullptr;
    };
    std::vector<Entry> entries_;
};

}  // namespace kovra
