// JsonValue: a small JSON tree for plain records (configuration files, remote values, lists of
// items, stored records), so that game and service code can read and write JSON without a
// third-party header. Parsing never throws: bad text gives an error text. Values are plain data,
// safe to use on any thread that owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {

struct JsonResult;
class JsonParser;

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<std::string, JsonValue>;

    JsonValue() = default;  // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : type_(Type::Bool), bool_(value) {}
    JsonValue(int value) : JsonValue(static_cast<int64_t>(value)) {}
    JsonValue(int64_t value)
        : type_(Type::Number), number_(static_cast<double>(value)), integer_(value), isInteger_(true) {}
    JsonValue(double value) : type_(Type::Number), number_(value) {}
    JsonValue(float value) : JsonValue(static_cast<double>(value)) {}
    JsonValue(const char* value) : type_(Type::String), string_(value) {}
    JsonValue(std::string value) : type_(Type::String), string_(std::move(value)) {}
    JsonValue(std::string_view value) : type_(Type::String), string_(value) {}
    static JsonValue MakeArray();
    static JsonValue MakeObject();

    // Parses one JSON document (objects keep their members in file order). Nesting deeper than
    // 256 levels is refused.
    static JsonResult Parse(std::string_view text);
    // Compact text when indent < 0, else pretty-printed with `indent` spaces. Numbers that hold
    // an integer print without a fraction; NaN and infinities print as null.
    std::string Dump(int indent = -1) const;
    // Appends `text` as a JSON string literal (quotes included), escaped as Dump escapes it.
    static void AppendQuoted(std::string& out, std::string_view text);

    Type GetType() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsBool() const { return type_ == Type::Bool; }
    bool IsNumber() const { return type_ == Type::Number; }
    bool IsString() const { return type_ == Type::String; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsObject() const { return type_ == Type::Object; }

    // The value as a type, or the default when it is of another type (no conversion between
    // texts and numbers). AsInt truncates toward zero and clamps to the int range.
    bool AsBool(bool defaultValue = false) const;
    double AsNumber(double defaultValue = 0) const;
    int AsInt(int defaultValue = 0) const;
    int64_t AsInt64(int64_t defaultValue = 0) const;
    std::string AsString(const std::string& defaultValue = "") const;

    // Object members. A missing key (or a value that is not an object) reads as a null value.
    bool Has(std::string_view key) const;
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue* Find(std::string_view key) const;
    // Typed member reads with defaults: the default also when the member has another type.
    bool GetBool(std::string_view key, bool defaultValue = false) const { return (*this)[key].AsBool(defaultValue); }
    double GetNumber(std::string_view key, double defaultValue = 0) const {
        return (*this)[key].AsNumber(defaultValue);
    }
    int GetInt(std::string_view key, int defaultValue = 0) const { return (*this)[key].AsInt(defaultValue); }
    std::string GetString(std::string_view key, const std::string& defaultValue = "") const {
        return (*this)[key].AsString(defaultValue);
    }
    // Sets or replaces a member; a null value becomes an object first. Returns the member.
    JsonValue& Set(std::string_view key, JsonValue value);
    void Erase(std::string_view key);
    const std::vector<Member>& Members() const { return members_; }

    // Array items. An index past the end reads as a null value.
    size_t Size() const { return type_ == Type::Array ? items_.size() : type_ == Type::Object ? members_.size() : 0; }
    const JsonValue& operator[](size_t index) const;
    // Appends an item; a null value becomes an array first.
    JsonValue& Push(JsonValue value);
    const std::vector<JsonValue>& Items() const { return items_; }

    bool operator==(const JsonValue& other) const;

private:
    friend class JsonParser;  // fills containers without the search for a repeated key that Set does
    void DumpTo(std::string& out, int indent, int depth) const;
    // Objects of many members keep a key -> position index beside them, so that Find and Set
    // cost the same at any size (a 200,000-key configuration would take minutes by scanning).
    // Built and kept up to date by every change of members_, never by a read: a value read from
    // several threads at once stays plain data. Copies copy it.
    struct MemberIndex {
        struct Map;
        std::unique_ptr<Map> map;
        MemberIndex();
        MemberIndex(const MemberIndex& other);
        MemberIndex(MemberIndex&&) noexcept;
        MemberIndex& operator=(const MemberIndex& other);
        MemberIndex& operator=(MemberIndex&&) noexcept;
        ~MemberIndex();
    };
    static constexpr size_t INDEXED_MEMBERS = 16;  // below this a scan is as quick
    void IndexMembers();                           // (re)builds the index, or drops it for a small object

    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    int64_t integer_ = 0;
    bool isInteger_ = false;
    std::string string_;
    std::vector<JsonValue> items_;
    std::vector<Member> members_;
    MemberIndex index_;
};

// The outcome of JsonValue::Parse: a value, or an error text naming the place of the fault.
struct JsonResult {
    std::optional<JsonValue> value;
    std::string error;
    explicit operator bool() const { return value.has_value(); }
};

}  // namespace kovra
