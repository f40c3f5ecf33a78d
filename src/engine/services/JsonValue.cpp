// JsonValue: parsing goes through nlohmann::json (kept inside this file) and the result is copied
// into our own tree; writing is our own, so numbers and escapes come out the same everywhere.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/json.h"

namespace kovra {
namespace {

constexpr int MAX_DEPTH = 256;

const JsonValue& NullValue() {
    static const JsonValue null;
    return null;
}

bool Convert(const nlohmann::ordered_json& in, JsonValue& out, int depth, std::string& error) {
    if (depth > MAX_DEPTH) {
        error = "nesting deeper than " + std::to_string(MAX_DEPTH) + " levels";
        return false;
    }
    using T = nlohmann::ordered_json::value_t;
    switch (in.type()) {
        case T::null: out = JsonValue(); return true;
        case T::boolean: out = JsonValue(in.get<bool>()); return true;
        case T::number_integer: out = JsonValue(in.get<int64_t>()); return true;
        case T::number_unsigned: {
            uint64_t u = in.get<uint64_t>();
            out = u <= static_cast<uint64_t>(INT64_MAX) ? JsonValue(static_cast<int64_t>(u)) : JsonValue(static_cast<double>(u));
            return true;
        }
        case T::number_float: out = JsonValue(in.get<double>()); return true;
        case T::string: out = JsonValue(in.get_ref<const std::string&>()); return true;
        case T::array:
            out = JsonValue::MakeArray();
            for (const auto& item : in) {
                if (!Convert(item, out.Push(JsonValue()), depth + 1, error)) return false;
            }
            return true;
        case T::object:
            out = JsonValue::MakeObject();
            for (const auto& [key, item] : in.items()) {
                if (!Convert(item, out.Set(key, JsonValue()), depth + 1, error)) return false;
            }
            return true;
        default:
            error = "unsupported value";
            return false;
    }
}

void AppendEscaped(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void NewLine(std::string& out, int indent, int depth) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(depth), ' ');
}

}  // namespace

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

JsonResult JsonValue::Parse(std::string_view text) {
    JsonResult result;
    nlohmann::ordered_json parsed;
    try {
        parsed = nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        result.error = e.what();
        return result;
    }
    JsonValue value;
    if (!Convert(parsed, value, 0, result.error)) return result;
    result.value = std::move(value);
    return result;
}

bool JsonValue::AsBool(bool defaultValue) const { return type_ == Type::Bool ? bool_ : defaultValue; }

double JsonValue::AsNumber(double defaultValue) const { return type_ == Type::Number ? number_ : defaultValue; }

int64_t JsonValue::AsInt64(int64_t defaultValue) const {
    if (type_ != Type::Number) return defaultValue;
    if (isInteger_) return integer_;
    if (std::isnan(number_)) return defaultValue;
    if (number_ >= 9.2e18) return INT64_MAX;
    if (number_ <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(number_);
}

int JsonValue::AsInt(int defaultValue) const {
    if (type_ != Type::Number || (!isInteger_ && std::isnan(number_))) return defaultValue;
    int64_t v = AsInt64();
    return static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

std::string JsonValue::AsString(const std::string& defaultValue) const {
    return type_ == Type::String ? string_ : defaultValue;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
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
    if (type_ != Type::Object) *this = MakeObject();
    for (auto& [name, member] : members_) {
        if (name == key) return member = std::move(value);
    }
    members_.emplace_back(std::string(key), std::move(value));
    return members_.back().second;
}

void JsonValue::Erase(std::string_view key) {
    std::erase_if(members_, [key](const Member& m) { return m.first == key; });
}

const JsonValue& JsonValue::operator[](size_t index) const {
    return type_ == Type::Array && index < items_.size() ? items_[index] : NullValue();
}

JsonValue& JsonValue::Push(JsonValue value) {
    if (type_ != Type::Array) *this = MakeArray();
    items_.push_back(std::move(value));
    return items_.back();
}

bool JsonValue::operator==(const JsonValue& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::Null: return true;
        case Type::Bool: return bool_ == o.bool_;
        case Type::Number: return isInteger_ && o.isInteger_ ? integer_ == o.integer_ : number_ == o.number_;
        case Type::String: return string_ == o.string_;
        case Type::Array: return items_ == o.items_;
        case Type::Object: return members_ == o.members_;
    }
    return false;
}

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
                out += "null";
            } else {
                char buf[32];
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
