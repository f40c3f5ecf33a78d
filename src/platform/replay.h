// Run recordings: the local placement of every tracked object at each physics step, kept in a
// ring that is sized once (no allocation per step), plus the run's events, and their file form
// (docs/replay-format.md). A recording is a plain value owned by whoever made it (the game's
// recorder or a player that read a file). Main thread only; SaveRecording may run on any thread
// on a recording no one else touches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace kovra {

// Local position and rotation of one tracked object (relative to its parent), as the engine
// holds them, so that writing them back gives the same bits.
struct ReplayPose {
    Vec3 position;
    Quat rotation;
    bool operator==(const ReplayPose&) const = default;
};

enum class ReplayEventKind : uint8_t { Impact = 1, JointBreak = 2, Explosion = 3, BloodBurst = 4 };

struct ReplayEvent {
    uint32_t step = 0;  // run step at which it happened (see RunRecording::StepOf)
    ReplayEventKind kind = ReplayEventKind::Impact;
    uint16_t track = NO_TRACK;  // the bone, joint's body or barrel, when it is tracked
    float magnitude = 0;        // impulse of an impact, scale of a blood burst, radius of an explosion
    Vec3 position;              // world position
    static constexpr uint16_t NO_TRACK = 0xffff;
    bool operator==(const ReplayEvent&) const = default;
};

// What the run was played with, so that a player can rebuild the same level and vehicle.
struct ReplaySetup {
    int32_t levelNo = 1;
    int32_t vehicleNo = 1;
    int32_t ragdollIndex = 0;
    int32_t holderIndex = 0;
    bool operator==(const ReplaySetup&) const = default;
};

class RunRecording {
public:
    static constexpr float STEP_SECONDS = 0.02f;
    static constexpr int DEFAULT_CAPACITY_STEPS = 3200;  // 64 s at 50 steps a second
    static constexpr int MAX_TRACKS = 4096;
    static constexpr int EVENT_CAPACITY = 4096;

    // Starts an empty recording of `tracks` (each named by its path, see docs/replay-format.md)
    // keeping the last `capacitySteps` steps. The only call that allocates.
    void Reset(const ReplaySetup& setup, std::vector<std::string> tracks, int capacitySteps = DEFAULT_CAPACITY_STEPS);

    // The slot for the next step's poses (TrackCount of them); the oldest step is overwritten
    // once the ring is full. Also writes the active flags through `active` when non-null.
    ReplayPose* BeginStep(uint8_t** active = nullptr);
    // Keeps an event of the current step (the last BeginStep); the oldest goes when full.
    void AddEvent(ReplayEvent event);

    const ReplaySetup& Setup() const { return setup_; }
    const std::vector<std::string>& Tracks() const { return tracks_; }
    int TrackCount() const { return static_cast<int>(tracks_.size()); }
    int CapacitySteps() const { return capacity_; }
    // Steps kept (at most the capacity), the run step of the oldest kept one, and all run steps.
    int StepCount() const { return count_; }
    uint32_t FirstStep() const { return total_ - static_cast<uint32_t>(count_); }
    uint32_t TotalSteps() const { return total_; }
    float Seconds() const { return count_ > 0 ? static_cast<float>(count_ - 1) * STEP_SECONDS : 0.0f; }
    // Poses of kept step i (0 = oldest kept).
    const ReplayPose* Poses(int i) const;
    const uint8_t* Active(int i) const;
    // Kept events in the order they happened, only those of kept steps.
    std::vector<ReplayEvent> Events() const;
    int EventCount() const { return eventCount_; }

    // Builds a recording from decoded parts (the file reader); false when they do not fit.
    bool Assign(const ReplaySetup& setup, std::vector<std::string> tracks, uint32_t firstStep, int steps,
                std::vector<ReplayPose> poses, std::vector<uint8_t> active, std::vector<ReplayEvent> events);

private:
    int Slot(int i) const { return (head_ + i) % capacity_; }
    ReplaySetup setup_;
    std::vector<std::string> tracks_;
    std::vector<ReplayPose> poses_;    // capacity_ × tracks
    std::vector<uint8_t> active_;      // capacity_ × tracks
    std::vector<ReplayEvent> events_;  // ring of EVENT_CAPACITY
    int capacity_ = 1;
    int head_ = 0;  // slot of the oldest kept step
    int count_ = 0;
    uint32_t total_ = 0;
    int eventHead_ = 0;
    int eventCount_ = 0;
};

// Writes the recording to `path` (a temporary name, then renamed). False with `error` set.
bool SaveRecording(const RunRecording& recording, const std::string& path, std::string& error);
// Reads a recording; a damaged, truncated or other-version file is refused with `error` set and
// `out` left as it was.
bool LoadRecording(const std::string& path, RunRecording& out, std::string& error);
// The same on bytes in memory (the file reader's core; tests and fuzzers).
bool DecodeRecording(const std::vector<uint8_t>& bytes, RunRecording& out, std::string& error);
std::vector<uint8_t> EncodeRecording(const RunRecording& recording);
// The file's checksum: CRC-32 (IEEE 802.3) of `size` bytes.
uint32_t RecordingChecksum(const uint8_t* data, size_t size);

}  // namespace kovra
