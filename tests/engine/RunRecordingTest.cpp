// The recording's ring (keeps the newest steps, sized once) and its file form (exact round trip;
// damaged, truncated and other-version files refused with a reason and nothing changed).
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/replay.h"

namespace kovra {
namespace {

// A pose whose every float tells which step and track it belongs to.
ReplayPose PoseOf(uint32_t step, int track) {
    float s = static_cast<float>(step), t = static_cast<float>(track);
    // The rotation is normalised because the decoder refuses a pose whose rotation is not of unit
    // length. Step 4 on track 2 gives the position (4, 2, 4).
    return {{s, t, s * 0.5f + t}, Quat{0.1f * t, 0.2f, 0.3f, 1 + s / 7.0f}.Normalized()};
}

RunRecording Recorded(uint32_t steps, int capacity, int tracks = 3) {
    RunRecording r;
    std::vector<std::string> names;
    for (int t = 0; t < tracks; ++t) names.push_back("V/0/" + std::to_string(t) + " Bone" + std::to_string(t));
    r.Reset({2, 3, 1, 1}, names, capacity);
    for (uint32_t s = 0; s < steps; ++s) {
        uint8_t* active = nullptr;
        ReplayPose* poses = r.BeginStep(&active);
        for (int t = 0; t < tracks; ++t) {
            poses[t] = PoseOf(s, t);
            // Step 3 leaves track 2 inactive (3 + 2 = 5) and tracks 0 and 1 active, so the flags
            // differ between tracks as well as between steps.
            active[t] = (s + static_cast<uint32_t>(t)) % 5 != 0;
        }
        // The only argument that changes is 10 + s, yet the ring test expects step 3993 on the
        // last event, so AddEvent must stamp an event with the step begun last. Events therefore
        // come after BeginStep.
        if (s % 10 == 3) r.AddEvent({0, ReplayEventKind::Impact, 1, 10.0f + static_cast<float>(s), {1, 2, 3}});
        // 40 does not end in 3, so no step gets two events and the steps in the list rise
        // strictly.
        if (s == 40) r.AddEvent({0, ReplayEventKind::Explosion, ReplayEvent::NO_TRACK, 6, {4, 5, 6}});
    }
    return r;
}

void ExpectSame(const RunRecording& a, const RunRecording& b) {
    // The counts are asserted first because the loop below indexes both recordings by them. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.StepCount(), b.StepCount());
    ASSERT_EQ(a.TrackCount(), b.TrackCount());
    EXPECT_EQ(a.FirstStep(), b.FirstStep());
    EXPECT_EQ(a.Setup(), b.Setup());
    EXPECT_EQ(a.Tracks(), b.Tracks());
    EXPECT_EQ(a.Events(), b.Events());
    for (int i = 0; i < a.StepCount(); ++i) {
        // Bitwise: the replay must put back exactly what the run had.
        EXPECT_EQ(std::memcmp(a.Poses(i), b.Poses(i), sizeof(ReplayPose) * static_cast<size_t>(a.TrackCount())), 0)
            << i;
        EXPECT_EQ(std::memcmp(a.Active(i), b.Active(i), static_cast<size_t>(a.TrackCount())), 0) << i;
    }
}

TEST(RunRecordingTest, RingKeepsTheLastSixtySecondsOfALongerRun) {
    EXPECT_GE(RunRecording::DEFAULT_CAPACITY_STEPS * RunRecording::STEP_SECONDS, 60.0f);
    // 4000 steps in 80 s is 0.02 s a step, so 60 s takes 3000 steps. The run has to be longer than
    // the capacity for the ring to wrap.
    const uint32_t steps = 4000;  // 80 s
    RunRecording r = Recorded(steps, RunRecording::DEFAULT_CAPACITY_STEPS);
    ASSERT_EQ(r.StepCount(), RunRecording::DEFAULT_CAPACITY_STEPS);
    EXPECT_EQ(r.TotalSteps(), steps);
    EXPECT_EQ(r.FirstStep(), steps - RunRecording::DEFAULT_CAPACITY_STEPS);
    EXPECT_GE(r.Seconds(), 60.0f);
    // Index 0 is the oldest kept step, not step 0 of the run, hence FirstStep() + i.
    for (int i : {0, 1, 1999, RunRecording::DEFAULT_CAPACITY_STEPS - 1})
        for (int t = 0; t < 3; ++t) EXPECT_EQ(r.Poses(i)[t], PoseOf(r.FirstStep() + static_cast<uint32_t>(i), t)) << i;
    // Only events of kept steps are played; they keep their order.
    std::vector<ReplayEvent> events = r.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_GE(events.front().step, r.FirstStep());
    EXPECT_EQ(events.back().step, steps - 7);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_LT(events[i - 1].step, events[i].step);
}

TEST(RunRecordingTest, FileRoundTripIsExact) {
    // The lengths cover an empty recording, a single step, a partly filled ring and a wrapped one:
    // 130 steps in room for 100 keep steps 30 to 129.
    for (uint32_t steps : {0u, 1u, 57u, 130u}) {
        RunRecording r = Recorded(steps, 100);
        RunRecording back;
        std::string error;
        ASSERT_TRUE(DecodeRecording(EncodeRecording(r), back, error)) << error;
        ExpectSame(r, back);
        // Decoded recordings go on recording like fresh ones.
        if (steps > 0) {
            EXPECT_EQ(back.Poses(back.StepCount() - 1)[2], PoseOf(steps - 1, 2));
        }
    }
}

TEST(RunRecordingTest, SavesThroughATemporaryNameAndLoadsBack) {
    // The process id keeps test processes that run at once out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("kovra-rec-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    RunRecording r = Recorded(75, 50);
    std::string error;
    ASSERT_TRUE(SaveRecording(r, (dir / "run.kvr").string(), error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "run.kvr.tmp"));
    RunRecording back;
    ASSERT_TRUE(LoadRecording((dir / "run.kvr").string(), back, error)) << error;
    ExpectSame(r, back);
    EXPECT_FALSE(SaveRecording(r, (dir / "missing" / "run.kvr").string(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(LoadRecording((dir / "none.kvr").string(), back, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// Rewrites the trailing checksum so that a test can change one field and nothing else.
void Reseal(std::vector<uint8_t>& bytes) {
    // The sum covers all bytes but the last four, which hold it lowest byte first, so the buffer
    // must have at least four bytes.
    uint32_t c = RecordingChecksum(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(c >> (8 * i));
}

TEST(RunRecordingTest, RefusesDamagedTruncatedAndOtherVersionFiles) {
    const std::vector<uint8_t> good = EncodeRecording(Recorded(20, 20));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* errorPart;
    };
    // With reseal the checksum fits the changed byte, so the refusal has to come from the field
    // itself; without it the checksum is stale.
    auto changed = [&](size_t at, uint8_t value, bool reseal) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        if (reseal) Reseal(b);
        return b;
    };
    // The first pose follows the header (44 bytes) and the three names (2 + 11 bytes each).
    const size_t pose = 44 + 3 * 13;
    auto floatAt = [&](size_t at, uint32_t bits) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
        Reseal(b);
        return b;
    };
    auto cut = [&](size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    std::vector<uint8_t> longer = good;
    // The extra bytes go before the checksum, and resealing leaves the surplus length as the only
    // thing wrong.
    longer.insert(longer.end() - 4, {1, 2, 3});
    Reseal(longer);
    // The messages also fix the order of the checks: cut files must report truncation and the
    // unsealed version 0 must report its version, so both are found before the checksum is
    // compared. A pose is seven floats, so pose + 24 is the last rotation component; 0x40000000 is
    // 2.0, which alone makes the length exceed 1.
    const Case cases[] = {
        {"empty", {}, "bad magic"},
        {"other magic", changed(0, 'X', true), "bad magic"},
        {"no header", cut(20), "truncated"},
        {"half", cut(good.size() / 2), "truncated"},
        {"last byte missing", cut(good.size() - 1), "truncated"},
        {"one bit of a pose flipped",
         changed(good.size() / 2, static_cast<uint8_t>(good[good.size() / 2] ^ 0x10), false), "checksum"},
        {"checksum damaged", changed(good.size() - 1, static_cast<uint8_t>(good.back() ^ 1), false), "checksum"},
        {"version 2", changed(4, 2, true), "version 2 is not supported"},
        {"version 0", changed(4, 0, false), "version 0 is not supported"},
        {"huge track count", changed(11, 0x40, true), "out of range"},
        {"bytes past the counts", longer, "more than its counts say"},
        {"position not a number", floatAt(pose, 0x7fc00000u), "not a position and a unit rotation"},
        {"rotation scaled", floatAt(pose + 24, 0x40000000u), "not a position and a unit rotation"},
    };
    for (const Case& c : cases) {
        // A valid recording of another shape goes in, so a refused file that had overwritten part
        // of it would show up against the copy.
        RunRecording out = Recorded(3, 3, 1);
        RunRecording before = out;
        std::string error;
        EXPECT_FALSE(DecodeRecording(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        ExpectSame(out, before);
    }
}

}  // namespace
}  // namespace kovra
