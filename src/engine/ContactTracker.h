// Which touching pairs begin a contact in a step, and which of those beginnings are hits: the
// backend hands over this step's touching pairs and learns which of them are new. Resting, pressed
// and jittering bodies lose and regain their points from step to step, and none of those may count
// as a new impact: a pair apart for at most GRACE_STEPS steps that touches again continues its old
// contact, and so does a pair apart for at most REST_MEMORY_STEPS that comes back slower than
// RETOUCH_SPEED. A first touch, a fast return and a return after longer apart begin a contact; it
// is a hit only when its sides closed at HIT_SPEED or more (a body settling onto another or pressed
// into it begins a touch, not an impact). Main thread only; allocates nothing once its vectors
// have grown.
#pragma once

#include <cstdint>
#include <vector>

namespace kovra {

class ContactTracker {
public:
    static constexpr uint64_t GRACE_STEPS = 3;
    static constexpr uint64_t REST_MEMORY_STEPS = 50;  // a second of fixed steps
    static constexpr float RETOUCH_SPEED = 2.0f;       // m/s along the contact normal: a 20 cm fall
    static constexpr float HIT_SPEED = 0.5f;           // m/s along the contact normal: a 1.3 cm fall

    // What a touching pair does in a step.
    enum class Begin : uint8_t { None, Touch, Hit };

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

    // A touching pair and how fast its sides closed along the contact normal before the step.
    struct Touch {
        Key key;
        float closingSpeed = 0;
    };

    ContactTracker();
    // One step: `touching` holds this step's touching pairs, sorted by key and each once. Sets
    // began[i] to how each pair begins a contact now, None where it continues one (began is
    // resized to match).
    void Step(const std::vector<Touch>& touching, std::vector<Begin>& began);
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
