// JsonValue: parsing goes through nlohmann::json's event parser (kept inside this file), which
// builds our own tree directly; writing is our own, so numbers and escapes come out the same
// everywhere.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/json.h"

namespace kovra {

// Bounds the containers open at once while parsing: 256 nested arrays are accepted and the 257th
// fails. DumpTo and operator== recurse once per level, so the limit also bounds their stack use on
// parsed trees.
constexpr int MAX_JSON_DEPTH = 256;

namespace {

// One shared null that outlives its callers, so the const operator[] overloads can return a
// reference even when nothing was found.
const JsonValue& NullValue() {
    static const JsonValue null;
    return null;
}

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes there are not one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
size_t Utf8Length(std::string_view text, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = at(i);
    // The lead byte fixes the length: E2 in E2 82 AC gives 3. C0 and C1 are left out because they
    // could only start overlong forms. ASCII yields 0 as well, so callers must handle bytes below
    // 0x80 first.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // This check must precede the reads below, which index up to i + n - 1.
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    unsigned char second = at(i + 1);
    // These four lead bytes narrow the range of the second byte. ED A0 80, for example, would
    // decode to the surrogate U+D800 and is refused because A0 is above 9F.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
        return 0;
    return n;
}

// Escapes control characters and quotes; bytes that are not UTF-8 become U+FFFD, so that what is
// written always reads back (a JSON reader refuses such bytes, and with them the whole file).
void AppendEscaped(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative
                // there and be taken for control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else if (static_cast<unsigned char>(c) < 0x80) {
                    out += c;
                } else if (size_t n = Utf8Length(text, i)) {
                    out.append(text.substr(i, n));
                    // The loop's own ++i accounts for the last byte of the sequence.
                    i += n - 1;
                } else {
                    // One replacement is written per bad byte, and scanning resumes at the next
                    // one: a text ending in the cut sequence E2 82 gets two.
                    out += "\\ufffd";
                }
        }
    }
    out += '"';
}

// A negative indent means compact output, so nothing is added; an indent of 0 still breaks lines
// but adds no spaces.
void NewLine(std::string& out, int indent, int depth) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(depth), ' ');
}

}  // namespace

// Builds our tree straight from the parser's events, in time linear in the text: members are
// appended, and a repeated key (the last one wins, at the first one's place) is found through a
// per-object index rather than a scan of the members read so far.
class JsonParser {
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    JsonValue root;
    // Set by the handlers that stop the parse by returning false; Parse reports it in place of its
    // generic message.
    std::string error;

    bool null() { return Add(JsonValue()); }
    bool boolean(bool v) { return Add(JsonValue(v)); }
    bool number_integer(number_integer_t v) { return Add(JsonValue(static_cast<int64_t>(v))); }
    // The library reports non-negative integers here. Up to INT64_MAX they stay exact;
    // 9223372036854775808 is one too many and becomes a double, which keeps the magnitude but may
    // round the low digits.
    bool number_unsigned(number_unsigned_t v) {
        return Add(v <= static_cast<uint64_t>(INT64_MAX) ? JsonValue(static_cast<int64_t>(v))
                                                         : JsonValue(static_cast<double>(v)));
    }
    bool number_float(number_float_t v, const string_t&) { return Add(JsonValue(static_cast<double>(v))); }
    bool string(string_t& v) { return Add(JsonValue(std::move(v))); }
    // JSON text has no binary values, but the event interface requires this handler.
    bool binary(binary_t&) {
        error = "unsupported value";
        return false;
    }
    bool start_object(std::size_t) { return Open(JsonValue::MakeObject()); }
    bool key(string_t& k) {
        // Held until the member's value arrives. Place uses it before a nested object can
        // overwrite it, so one key_ serves all levels.
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(JsonValue::MakeArray()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

private:
    struct Level {
        JsonValue* value;
        std::unordered_map<std::string, size_t> index;  // objects: key -> member position
    };

    // Places a value where the parser is: the root, the next array item or the current member.
    JsonValue* Place(JsonValue&& v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Level& top = open_.back();
        if (top.value->IsArray()) return &top.value->items_.emplace_back(std::move(v));
        auto& members = top.value->members_;
        // For {"a":1,"b":2,"a":3} the index holds a at 0 and b at 1; the second "a" is not fresh,
        // so position 0 is overwritten and the result is a=3, b=2. try_emplace copies key_, which
        // leaves it intact for the move into members below.
        auto [it, fresh] = top.index.try_emplace(key_, members.size());
        if (!fresh) return &(members[it->second].second = std::move(v));
        return &members.emplace_back(std::move(key_), std::move(v)).second;
    }
    bool Add(JsonValue&& v) {
        Place(std::move(v));
        return true;
    }
    // The depth is checked before the container is placed. The container goes into its parent
    // first and is then filled in place through the pointer in Level, so closing it needs no
    // further move.
    bool Open(JsonValue&& container) {
        if (open_.size() >= static_cast<size_t>(MAX_JSON_DEPTH)) {
            error = "nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
            return false;
        }
        // The parent does not grow while this container is open, so the pointer stays valid.
        open_.push_back({Place(std::move(container)), {}});
        return true;
    }
    // Place appends to members_ directly and bypasses Set, so an object has no lookup index until
    // IndexMembers builds one here. Level's index is dropped with the pop.
    bool Close() {
        // The parser's own index of this object becomes the object's.
        if (open_.back().value->IsObject()) open_.back().value->IndexMembers();
        open_.pop_back();
        return true;
    }

    std::vector<Level> open_;
    std::string key_;
};

// Keys looked up as string_view without making a string.
struct JsonValue::MemberIndex::Map {
    struct Hash {
        using is_transparent = void;
        // std::string and std::string_view with equal characters hash alike, so a stored key is
        // found through a view of the same text.
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> positions;
};

// The special members are defined in this file because Map is complete only here, and destroying
// or copying the map needs the complete type.
JsonValue::MemberIndex::MemberIndex() = default;
// A copy gets a map of its own. It holds positions rather than pointers, so it fits the copied
// members without being rebuilt.
JsonValue::MemberIndex::MemberIndex(const MemberIndex& other)
    : map(other.map ? std::make_unique<Map>(*other.map) : nullptr) {}
JsonValue::MemberIndex::MemberIndex(MemberIndex&&) noexcept = default;
JsonValue::MemberIndex& JsonValue::MemberIndex::operator=(const MemberIndex& other) {
    if (this != &other) map = other.map ? std::make_unique<Map>(*other.map) : nullptr;
    return *this;
}
JsonValue::MemberIndex& JsonValue::MemberIndex::operator=(MemberIndex&&) noexcept = default;
JsonValue::MemberIndex::~MemberIndex() = default;

// Rebuilds the index from scratch, or drops it when the object is below INDEXED_MEMBERS, where
// Find scans instead. Code that changes member positions or appends to members_ directly must call
// this afterwards, or Find would return the wrong member or miss one.
void JsonValue::IndexMembers() {
    if (members_.size() < INDEXED_MEMBERS) {
        index_.map.reset();
        return;
    }
    if (!index_.map) index_.map = std::make_unique<MemberIndex::Map>();
    auto& positions = index_.map->positions;
    positions.clear();
    positions.reserve(members_.size());
    // try_emplace keeps the first position of a repeated name, which is also the one the linear
    // scan in Find would return.
    for (size_t i = 0; i < members_.size(); ++i) positions.try_emplace(members_[i].first, i);
}

JsonValue JsonValue::MakeArray() {
    JsonValue v;
    v.type_ = Type::Array;
    return v;
}

JsonValue JsonValue::MakeObject() {
    JsonValue v;
    v.type_ = Type::Object;
    return v;
}

// Runs the text through JsonParser and moves the finished tree into the result. On failure only
// the error is filled in and the partly built root is discarded, so callers never receive half a
// document.
JsonResult JsonValue::Parse(std::string_view text) {
    JsonResult result;
    // The parser would stop quietly at a NUL byte and accept a cut or zero-filled file.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        result.error = "a NUL byte at offset " + std::to_string(nul) + " (the text is cut or damaged)";
        return result;
    }
    JsonParser builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        builder.error = e.what();
    }
    if (!ok) {
        result.error = builder.error.empty() ? "not valid JSON" : builder.error;
        return result;
    }
    result.value = std::move(builder.root);
    return result;
}

// The typed readers do not convert between types: the string "true" or the number 1 gives
// defaultValue here.
bool JsonValue::AsBool(bool defaultValue) const { return type_ == Type::Bool ? bool_ : defaultValue; }

double JsonValue::AsNumber(double defaultValue) const { return type_ == Type::Number ? number_ : defaultValue; }

int64_t JsonValue::AsInt64(int64_t defaultValue) const {
    if (type_ != Type::Number) return defaultValue;
    if (isInteger_) return integer_;
    if (std::isnan(number_)) return defaultValue;
    // Casting a double outside the int64_t range is undefined, so large values are clamped first.
    // The bound 9.2e18 lies just below 2^63 (about 9.223e18): 1e19 gives INT64_MAX, while 2.9
    // passes through and is truncated to 2.
    if (number_ >= 9.2e18) return INT64_MAX;
    if (number_ <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(number_);
}

int JsonValue::AsInt(int defaultValue) const {
    // NaN is caught here so that this caller's default is returned; AsInt64() below is called
    // without it.
    if (type_ != Type::Number || (!isInteger_ && std::isnan(number_))) return defaultValue;
    int64_t v = AsInt64();
    // Saturates instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

std::string JsonValue::AsString(const std::string& defaultValue) const {
    return type_ == Type::String ? string_ : defaultValue;
}

// Returns null for a missing key and for a value that is not an object. A member holding JSON null
// is still found, so Has tells it from an absent one while operator[] does not. The pointer refers
// into members_, so adding or erasing members may invalidate it.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    if (index_.map) {
        auto it = index_.map->positions.find(key);
        return it == index_.map->positions.end() ? nullptr : &members_[it->second].second;
    }
    for (const auto& [name, value] : members_) {
        if (name == key) return &value;
    }
    return nullptr;
}

bool JsonValue::Has(std::string_view key) const { return Find(key) != nullptr; }

const JsonValue& JsonValue::operator[](std::string_view key) const {
    const JsonValue* v = Find(key);
    return v ? *v : NullValue();
}

JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
    // Setting a key on anything but an object discards the old value and starts an empty object.
    if (type_ != Type::Object) *this = MakeObject();
    // Replacing a value leaves names and positions alone, so the index stays valid. The const_cast
    // is sound because this method is itself non-const.
    if (const JsonValue* found = Find(key)) return const_cast<JsonValue&>(*found) = std::move(value);
    members_.emplace_back(std::string(key), std::move(value));
    // The new member is already in place, so its position is size() - 1. Without a map, the index
    // is first built when the count reaches INDEXED_MEMBERS.
    if (index_.map) index_.map->positions.try_emplace(members_.back().first, members_.size() - 1);
    else if (members_.size() >= INDEXED_MEMBERS) IndexMembers();
    return members_.back().second;
}

void JsonValue::Erase(std::string_view key) {
    // Removing a member shifts the positions of those behind it, so the index is rebuilt, or
    // dropped if the object has become small enough.
    if (std::erase_if(members_, [key](const Member& m) { return m.first == key; }) > 0) IndexMembers();
}

const JsonValue& JsonValue::operator[](size_t index) const {
    // A value that is not an array and an index past the end both give the shared null, so chained
    // lookups need no checks in between.
    return type_ == Type::Array && index < items_.size() ? items_[index] : NullValue();
}

JsonValue& JsonValue::Push(JsonValue value) {
    // As with Set, a value of another type is discarded and replaced by an empty array.
    if (type_ != Type::Array) *this = MakeArray();
    items_.push_back(std::move(value));
    return items_.back();
}

bool JsonValue::operator==(const JsonValue& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::Null: return true;
        case Type::Bool: return bool_ == o.bool_;
        // Two integers are compared exactly, since doubles cannot tell 9007199254740993 from
        // 9007199254740992; any other pair compares as doubles.
        case Type::Number: return isInteger_ && o.isInteger_ ? integer_ == o.integer_ : number_ == o.number_;
        case Type::String: return string_ == o.string_;
        case Type::Array: return items_ == o.items_;
        // Members are compared in order, so {"a":1,"b":2} and {"b":2,"a":1} are unequal.
        case Type::Object: return members_ == o.members_;
    }
    return false;
}

void JsonValue::AppendQuoted(std::string& out, std::string_view text) { AppendEscaped(out, text); }

std::string JsonValue::Dump(int indent) const {
    std::string out;
    DumpTo(out, indent, 0);
    return out;
}

void JsonValue::DumpTo(std::string& out, int indent, int depth) const {
    switch (type_) {
        case Type::Null: out += "null"; return;
        case Type::Bool: out += bool_ ? "true" : "false"; return;
        case Type::Number: {
            if (isInteger_) {
                out += std::to_string(integer_);
            } else if (!std::isfinite(number_)) {
                // JSON has no spelling for NaN or infinity; after reading back, AsNumber returns
                // its default for such a value.
                out += "null";
            } else if (number_ == 0 && std::signbit(number_)) {
                out += "-0.0";  // "-0" would read back as the integer 0
            } else {
                char buf[32];
                // to_chars without a precision gives the shortest text that reads back to the same
                // double, such as 0.1, and ignores the locale's decimal mark. 32 bytes are enough
                // for any double in this form.
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number_);
                out.append(buf, ec == std::errc{} ? end : buf);
            }
            return;
        }
        case Type::String: AppendEscaped(out, string_); return;
        case Type::Array:
            out += '[';
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i) out += ',';
                NewLine(out, indent, depth + 1);
                items_[i].DumpTo(out, indent, depth + 1);
            }
            // The closing bracket goes on its own line at the parent's depth; an empty array stays
            // "[]" at any indent.
            if (!items_.empty()) NewLine(out, indent, depth);
            out += ']';
            return;
        case Type::Object:
            out += '{';
            for (size_t i = 0; i < members_.size(); ++i) {
                if (i) out += ',';
                NewLine(out, indent, depth + 1);
                AppendEscaped(out, members_[i].first);
                out += indent < 0 ? ":" : ": ";
                members_[i].second.DumpTo(out, indent, depth + 1);
            }
            if (!members_.empty()) NewLine(out, indent, depth);
            out += '}';
            return;
    }
}

}  // namespace kovra
