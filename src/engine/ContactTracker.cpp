// The touch diff of ContactTracker.h: a merge of this step's sorted touches with the recent ones.
#include "engine/ContactTracker.h"

#include <cstddef>
#include <utility>

#include "platform/debug.h"

namespace kovra {

ContactTracker::ContactTracker() {
    previous_.reserve(512);
    current_.reserve(512);
}

void ContactTracker::Step(const std::vector<Touch>& touching, std::vector<Begin>& began) {
    ++step_;
    began.assign(touching.size(), Begin::None);
    current_.clear();
    std::size_t prev = 0;
    // Recent touches before `upTo` stay remembered until their grace runs out.
    auto keepRecent = [&](const Key* upTo) {
        for (; prev < previous_.size() && (!upTo || previous_[prev].key < *upTo); ++prev)
            if (step_ - previous_[prev].step <= REST_MEMORY_STEPS) current_.push_back(previous_[prev]);
    };
    for (std::size_t i = 0; i < touching.size(); ++i) {
        const Key& key = touching[i].key;
        KOVRA_ASSERT(i == 0 || touching[i - 1].key < key, "touching pairs come sorted and each once");
        keepRecent(&key);
        const float speed = touching[i].closingSpeed;
        bool begins = true;
        if (prev < previous_.size() && previous_[prev].key == key) {
            uint64_t apart = step_ - previous_[prev].step - 1;  // steps without a touch in between
            ++prev;
            begins = apart > GRACE_STEPS && !(apart <= REST_MEMORY_STEPS && speed < RETOUCH_SPEED);
        }
        if (begins) began[i] = speed >= HIT_SPEED ? Begin::Hit : Begin::Touch;
        current_.push_back({key, step_});
    }
    keepRecent(nullptr);
    std::swap(previous_, current_);
}

void ContactTracker::Clear() {
    previous_.clear();
    current_.clear();
}

}  // namespace kovra
