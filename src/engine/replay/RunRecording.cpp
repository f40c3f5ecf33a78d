// The recording's ring: one block of poses and active flags sized at Reset, written slot by slot.
#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/replay.h"

namespace kovra {

// Keeps the latest steps of a run in fixed blocks, with a second ring for events. Reset sizes
// both; then BeginStep hands out the slot for a new step and AddEvent stamps events with that
// step, so it must come after BeginStep. Readers index from the oldest kept step, 0, up to count_
// - 1. total_ counts steps ever begun and gives absolute step numbers, while Assign loads a
// finished recording in place of Reset.
void RunRecording::Reset(const ReplaySetup& setup, std::vector<std::string> tracks, int capacitySteps) {
    assert(capacitySteps > 0);
    setup_ = setup;
    tracks_ = std::move(tracks);
    if (tracks_.size() > static_cast<size_t>(MAX_TRACKS)) tracks_.resize(MAX_TRACKS);
    capacity_ = std::max(1, capacitySteps);
    poses_.assign(static_cast<size_t>(capacity_) * tracks_.size(), ReplayPose{});
    active_.assign(static_cast<size_t>(capacity_) * tracks_.size(), 1);
    events_.assign(EVENT_CAPACITY, ReplayEvent{});
    head_ = count_ = 0;
    total_ = 0;
    eventHead_ = eventCount_ = 0;
}

// When full, the oldest slot is reused and head_ moves to the next oldest. The slot is not
// cleared, so it still holds the old step's poses and flags: the caller must write every track.
ReplayPose* RunRecording::BeginStep(uint8_t** active) {
    int slot;
    if (count_ < capacity_) {
        slot = Slot(count_);
        ++count_;
    } else {
        slot = head_;
        head_ = (head_ + 1) % capacity_;
    }
    ++total_;
    size_t at = static_cast<size_t>(slot) * tracks_.size();
    if (active) *active = active_.data() + at;
    return poses_.data() + at;
}

void RunRecording::AddEvent(ReplayEvent event) {
    // After five BeginStep calls the stamp is 4, whatever the caller had put in step.
    event.step = total_ > 0 ? total_ - 1 : 0;
    auto capacity = static_cast<int>(events_.size());
    if (capacity == 0) return;
    if (eventCount_ < capacity) {
        events_[static_cast<size_t>((eventHead_ + eventCount_) % capacity)] = event;
        ++eventCount_;
    } else {
        // Full: the new event replaces the oldest.
        events_[static_cast<size_t>(eventHead_)] = event;
        eventHead_ = (eventHead_ + 1) % capacity;
    }
}

const ReplayPose* RunRecording::Poses(int i) const {
    assert(i >= 0 && i < count_);
    return poses_.data() + static_cast<size_t>(Slot(i)) * tracks_.size();
}

const uint8_t* RunRecording::Active(int i) const {
    assert(i >= 0 && i < count_);
    return active_.data() + static_cast<size_t>(Slot(i)) * tracks_.size();
}

std::vector<ReplayEvent> RunRecording::Events() const {
    std::vector<ReplayEvent> out;
    uint32_t first = FirstStep();
    auto capacity = static_cast<int>(events_.size());
    for (int i = 0; i < eventCount_; ++i) {
        const ReplayEvent& e = events_[static_cast<size_t>((eventHead_ + i) % capacity)];
        // Steps and events are overwritten at different rates, so an event can outlast its step;
        // those are left out.
        if (e.step >= first && e.step < total_) out.push_back(e);
    }
    return out;
}

bool RunRecording::Assign(const ReplaySetup& setup, std::vector<std::string> tracks, uint32_t firstStep, int steps,
                          std::vector<ReplayPose> poses, std::vector<uint8_t> active, std::vector<ReplayEvent> events) {
    // The sizes are tested before a member changes, so a refused call leaves the recording as it
    // was.
    size_t cells = static_cast<size_t>(std::max(steps, 0)) * tracks.size();
    if (steps < 0 || poses.size() != cells || active.size() != cells || tracks.size() > static_cast<size_t>(MAX_TRACKS))
        return false;
    setup_ = setup;
    tracks_ = std::move(tracks);
    capacity_ = std::max(1, steps);
    poses_ = std::move(poses);
    active_ = std::move(active);
    // With no steps there is still room for one, matching the capacity of 1, so BeginStep has a
    // slot to hand out.
    if (poses_.empty()) {
        poses_.assign(tracks_.size(), ReplayPose{});
        active_.assign(tracks_.size(), 1);
    }
    head_ = 0;
    count_ = steps;
    total_ = firstStep + static_cast<uint32_t>(steps);
    events_ = std::move(events);
    if (events_.size() < static_cast<size_t>(EVENT_CAPACITY)) {
        eventCount_ = static_cast<int>(events_.size());
        // Pads the ring with free slots so that AddEvent can append; eventCount_ keeps the real
        // number.
        events_.resize(EVENT_CAPACITY);
    } else {
        eventCount_ = static_cast<int>(events_.size());
    }
    eventHead_ = 0;
    return true;
}

}  // namespace kovra
