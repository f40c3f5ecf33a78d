// Which touching pairs begin a contact in a step: the backend hands over this step's touching
// pairs and learns which of them are new. A pair apart for at most GRACE_STEPS steps that touches
// again continues its old contact: resting and pressed bodies lose and regain their points from
// step to step, and each of those must not count as a new impact. Main thread only; allocates
// nothing once its vectors have grown.
#pragma once

#include <cstdint>
#include <vector>

namespace kovra {

class ContactTracker {
public:
    static constexpr uint64_t GRACE_STEPS = 3;

    // A touch: the two sides' ids (lower id in the high half) and, where a side has several
    // colliders that report on their own (trigger entries), which parts.
    struct Key {
        uint64_t sides = 0;
        uint32_t parts = 0;
        bool operator==(const Key&) const = default;
        bool operator<(const Key& o) const { return sides != o.sides ? sides < o.sides : parts < o.parts; }
    };
    static Key MakeKey(uint32_t idA, uint32_t idB, uint32_t parts = 0) {
        uint64_t lo = idA < idB ? idA : idB, hi = idA < idB ? idB : idA;
        return {(lo << 32) | hi, parts};
    }

    ContactTracker();
    // One step: `touching` holds this step's touching pairs, sorted and each once. Sets
    // began[i] for each pair that begins a contact now (began is resized to match).
    void Step(const std::vector<Key>& touching, std::vector<bool>& began);
    // Forgets every touch (a new world).
    void Clear();

private:
    struct Seen {
        Key key;
        uint64_t step;
    };
    std::vector<Seen> previous_;  // sorted by key
    std::vector<Seen> current_;
    uint64_t step_ = 0;
};

}  // namespace kovra
