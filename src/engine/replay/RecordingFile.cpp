// The recording's file form, written and read byte by byte in little-endian order so that a file
// means the same on every machine. Layout and limits: docs/replay-format.md.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/services/AtomicFile.h"
#include "platform/replay.h"

namespace kovra {
namespace {

constexpr char MAGIC[4] = {'K', 'V', 'R', 'P'};
constexpr uint32_t VERSION = 1;
constexpr uint32_t MAX_STEPS = 1u << 20;  // about 5.8 hours: far beyond any ring
// The limits bound what a file's counts can make the decoder allocate.
constexpr uint32_t MAX_EVENTS = 1u << 20;
constexpr size_t MAX_TRACK_NAME = 1024;
// Comes to 44 bytes. The six numbers are version, tracks, steps, events, first step and step
// length.
constexpr size_t FIXED_HEADER = 4 + 4 * 6 + 4 * 4;  // magic, version..stepSeconds, setup
// Three floats of position and four of rotation; the active flag is a separate byte in a later
// block.
constexpr size_t POSE_BYTES = 7 * 4;
// Step 4, kind 1, filler 1, track 2, magnitude 4 and position 12. The decoder works out the exact
// file length from these sizes, so they must change together with EncodeRecording.
constexpr size_t EVENT_BYTES = 24;

}  // namespace

// This is the common CRC-32, as used by zlib and PNG: the text "123456789" gives 0xCBF43926. The
// table is built once, on the first call.
uint32_t RecordingChecksum(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight single-bit steps worked out in advance for each byte value, so the loop over
            // the data needs one lookup per byte.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

namespace {

// Takes numbers apart by shifting, so the machine's own byte order does not matter:
// U32(0x01020304) appends 04 03 02 01.
class Writer {
public:
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t u;
        // Copies the bits, so a float comes back exactly as it was.
        std::memcpy(&u, &v, 4);
        U32(u);
    }
};

// The reading methods and Skip do not check for the end: the caller must first make sure of the
// length with Has, Left or a size check. The bytes are borrowed and must outlive the reader.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    // Compares lengths instead of advancing p_, so a large n cannot form a pointer past the end.
    bool Has(size_t n) const { return static_cast<size_t>(end_ - p_) >= n; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t U8() { return *p_++; }
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    uint32_t U32() {
        // Widened before shifting, because a byte would otherwise become a signed int and its top
        // bit would land in the sign.
        uint32_t v = static_cast<uint32_t>(p_[0]) | (static_cast<uint32_t>(p_[1]) << 8) |
                     (static_cast<uint32_t>(p_[2]) << 16) | (static_cast<uint32_t>(p_[3]) << 24);
        p_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t u = U32();
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    const uint8_t* Here() const { return p_; }
    void Skip(size_t n) { p_ += n; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace

// Writes the header, track names, all poses, all active flags, events and checksum.
// DecodeRecording reads the same order, so change both together and raise VERSION. One track named
// "car" with two steps and no events takes 44 + 5 + 56 + 2 + 4 = 111 bytes.
std::vector<uint8_t> EncodeRecording(const RunRecording& r) {
    Writer w;
    std::vector<ReplayEvent> events = r.Events();
    for (char c : MAGIC) w.U8(static_cast<uint8_t>(c));
    w.U32(VERSION);
    w.U32(static_cast<uint32_t>(r.TrackCount()));
    w.U32(static_cast<uint32_t>(r.StepCount()));
    w.U32(static_cast<uint32_t>(events.size()));
    w.U32(r.FirstStep());
    w.F32(RunRecording::STEP_SECONDS);
    const ReplaySetup& s = r.Setup();
    w.I32(s.levelNo);
    w.I32(s.vehicleNo);
    w.I32(s.ragdollIndex);
    w.I32(s.holderIndex);
    for (const std::string& name : r.Tracks()) {
        // Longer names are cut here, since the decoder refuses any above this limit.
        size_t n = std::min(name.size(), MAX_TRACK_NAME);
        w.U16(static_cast<uint16_t>(n));
        w.bytes.insert(w.bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Poses go step by step, and by track within a step: track t of step i is at index i *
    // TrackCount() + t.
    for (int i = 0; i < r.StepCount(); ++i) {
        const ReplayPose* poses = r.Poses(i);
        for (int t = 0; t < r.TrackCount(); ++t) {
            const ReplayPose& p = poses[t];
            for (float v :
                 {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w})
                w.F32(v);
        }
    }
    for (int i = 0; i < r.StepCount(); ++i) {
        const uint8_t* active = r.Active(i);
        w.bytes.insert(w.bytes.end(), active, active + r.TrackCount());
    }
    for (const ReplayEvent& e : events) {
        w.U32(e.step);
        w.U8(static_cast<uint8_t>(e.kind));
        // A filler byte that rounds the event up to 24 bytes; the decoder skips it.
        w.U8(0);
        w.U16(e.track);
        w.F32(e.magnitude);
        w.F32(e.position.x);
        w.F32(e.position.y);
        w.F32(e.position.z);
    }
    // Covers everything before it, the magic included, so it must come last.
    w.U32(RecordingChecksum(w.bytes.data(), w.bytes.size()));
    // A member is not moved on return by itself; without std::move the whole buffer would be
    // copied.
    return std::move(w.bytes);
}

// Checks run from the outside in: header, counts, exact length, checksum, then each value. `out`
// is assigned only after all of them pass, so a failed load leaves it as it was.
bool DecodeRecording(const std::vector<uint8_t>& bytes, RunRecording& out, std::string& error) {
    // The 48 bytes asked for here cover the whole fixed header and the checksum, so the header
    // reads below need no checks of their own.
    if (bytes.size() < FIXED_HEADER + 4 || std::memcmp(bytes.data(), MAGIC, 4) != 0) {
        error = bytes.size() < 4 || std::memcmp(bytes.data(), MAGIC, 4) != 0 ? "not a Kovra run recording (bad magic)"
                                                                             : "the recording is truncated (no header)";
        return false;
    }
    // Stops before the checksum, so Left counts only content.
    Reader r(bytes.data(), bytes.size() - 4);
    r.Skip(4);
    uint32_t version = r.U32();
    // Comes before the other fields are read, as another version may lay them out differently.
    if (version != VERSION) {
        error = "recording version " + std::to_string(version) + " is not supported (this build reads version " +
                std::to_string(VERSION) + ")";
        return false;
    }
    uint32_t stored = 0;
    {
        Reader tail(bytes.data() + bytes.size() - 4, 4);
        stored = tail.U32();
    }
    // The parts of one declaration are initialised from left to right, so these reads follow the
    // file order.
    uint32_t tracks = r.U32(), steps = r.U32(), eventCount = r.U32(), firstStep = r.U32();
    float stepSeconds = r.F32();
    ReplaySetup setup;
    setup.levelNo = r.I32();
    setup.vehicleNo = r.I32();
    setup.ragdollIndex = r.I32();
    setup.holderIndex = r.I32();
    if (tracks > static_cast<uint32_t>(RunRecording::MAX_TRACKS) || steps > MAX_STEPS || eventCount > MAX_EVENTS) {
        error = "the recording's counts are out of range (tracks " + std::to_string(tracks) + ", steps " +
                std::to_string(steps) + ", events " + std::to_string(eventCount) + ")";
        return false;
    }
    // Added in 64 bits, as a 32-bit sum would wrap and pass: 4294967290 + 10 would become 4.
    if (static_cast<uint64_t>(firstStep) + steps > UINT32_MAX) {
        error = "the recording's steps run past the last step number";
        return false;
    }
    if (stepSeconds != RunRecording::STEP_SECONDS) {
        error = "the recording's step length is not 0.02 s";
        return false;
    }
    // Everything after the names has a known size: check it before allocating for it.
    std::vector<std::string> names;
    names.reserve(tracks);
    // Breaking out early leaves too few names, which the size check below reports as a truncated
    // file.
    for (uint32_t t = 0; t < tracks; ++t) {
        if (!r.Has(2)) break;
        uint16_t n = r.U16();
        if (n > MAX_TRACK_NAME || !r.Has(n)) break;
        names.emplace_back(reinterpret_cast<const char*>(r.Here()), n);
        r.Skip(n);
    }
    // In 64 bits, so that the product cannot wrap before it is compared with the bytes left.
    uint64_t cells = static_cast<uint64_t>(tracks) * steps;
    uint64_t need = cells * (POSE_BYTES + 1) + static_cast<uint64_t>(eventCount) * EVENT_BYTES;
    if (names.size() != tracks || r.Left() < need) {
        error = "the recording is truncated (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    if (r.Left() > need) {
        error = "the recording has " + std::to_string(r.Left() - need) + " bytes more than its counts say";
        return false;
    }
    // Comes after the length checks, so a cut-off file is reported as truncated and not as
    // damaged.
    if (RecordingChecksum(bytes.data(), bytes.size() - 4) != stored) {
        error = "the recording is damaged (checksum mismatch)";
        return false;
    }
    std::vector<ReplayPose> poses(static_cast<size_t>(cells));
    for (ReplayPose& p : poses) {
        // Braces fix the order of the reads from left to right; the arguments of an ordinary
        // function call would have no such order.
        p.position = {r.F32(), r.F32(), r.F32()};
        p.rotation = {r.F32(), r.F32(), r.F32(), r.F32()};
        // Placements go straight onto objects: nothing that is not a number, no scaled rotation.
        const Quat& q = p.rotation;
        float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        // The negated comparison also refuses a rotation with NaN in it, for which any comparison
        // is false. A length of 1.0004 passes, as its square is about 1.0008; a length of 1.001
        // does not.
        if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z) ||
            !(std::fabs(length2 - 1.0f) < 1e-3f)) {
            error = "the recording holds a placement that is not a position and a unit rotation";
            return false;
        }
    }
    // The range is known to exist, because the bytes left were found equal to `need`.
    std::vector<uint8_t> active(r.Here(), r.Here() + cells);
    r.Skip(static_cast<size_t>(cells));
    std::vector<ReplayEvent> events(eventCount);
    for (ReplayEvent& e : events) {
        e.step = r.U32();
        uint8_t kind = r.U8();
        r.U8();
        e.track = r.U16();
        e.magnitude = r.F32();
        e.position = {r.F32(), r.F32(), r.F32()};
        if (!std::isfinite(e.magnitude) || !std::isfinite(e.position.x) || !std::isfinite(e.position.y) ||
            !std::isfinite(e.position.z)) {
            error = "the recording has an event with a value that is not a number";
            return false;
        }
        // The first test keeps the subtraction from wrapping. With first step 100 and 50 steps,
        // step 149 passes and 150 does not; with no steps, no event passes.
        if (e.step < firstStep || e.step - firstStep >= steps) {
            error = "the recording has an event outside its steps";
            return false;
        }
        // Tested as a plain number before the cast, so no unknown kind enters the enum.
        if (kind < 1 || kind > 4) {
            error = "the recording has an event of unknown kind " + std::to_string(kind);
            return false;
        }
        e.kind = static_cast<ReplayEventKind>(kind);
    }
    RunRecording decoded;
    if (!decoded.Assign(setup, std::move(names), firstStep, static_cast<int>(steps), std::move(poses),
                        std::move(active), std::move(events))) {
        error = "the recording's parts do not fit together";
        return false;
    }
    out = std::move(decoded);
    return true;
}

// The whole file is built in memory first; `bytes` must stay alive through the write, as the
// string_view only points into it.
bool SaveRecording(const RunRecording& recording, const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes = EncodeRecording(recording);
    std::string why;
    if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why)) {
        error = "cannot write the recording (" + why + ")";
        return false;
    }
    return true;
}

bool LoadRecording(const std::string& path, RunRecording& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read " + path;
        return false;
    }
    // The extra parentheses make this a variable; without them it would declare a function.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (!DecodeRecording(bytes, out, error)) {
        // Puts the path in front of the decoder's message, which knows only the bytes.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace kovra
