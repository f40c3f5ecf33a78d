// Reads and writes JSON lists of plain records in the wrapped form {"Items": [ ... ]}. A record
// type T lists its text fields once, `template <class V> void VisitJson(V& v) { v("name", name); }`,
// each field a std::optional<std::string> that stays absent when its member is missing or is not a
// text; other members are ignored. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace kovra {

// The record that gives the list form its single member.
template <class T>
struct Wrapper {
    std::vector<T> Items;
};

class JsonHelper {
public:
    // The `Items` of `json`. Text the reader rejects, a missing or non-array `Items` and an empty
    // array all give an empty array; `error` (when given) then says why, except for the empty array.
    template <class T>
    static std::vector<T> FromJson(const std::string& json, std::string* error = nullptr) {
        JsonResult parsed = JsonValue::Parse(json);
        if (!parsed) {
            if (error) *error = parsed.error;
            return {};
        }
        const JsonValue* items = parsed.value->Find("Items");
        if (!items || !items->IsArray()) {
            if (error) *error = "no Items array";
            return {};
        }
        Wrapper<T> wrapper;
        wrapper.Items.reserve(items->Size());
        for (const JsonValue& item : items->Items()) {
            T record;
            Reader reader{item};
            record.VisitJson(reader);
            wrapper.Items.push_back(std::move(record));
        }
        return std::move(wrapper.Items);
    }

    template <class T>
    static std::string ToJson(const std::vector<T>& array) {
        return ToJson(array, false);
    }
    // Absent fields are left out; indented by 4 spaces when prettyPrint is true.
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint) {
        JsonValue items = JsonValue::MakeArray();
        for (const T& record : array) {
            Writer writer;
            const_cast<T&>(record).VisitJson(writer);  // the writer only reads the fields
            items.Push(std::move(writer.object));
        }
        JsonValue root = JsonValue::MakeObject();
        root.Set("Items", std::move(items));
        return root.Dump(prettyPrint ? 4 : -1);
    }

private:
    struct Reader {
        const JsonValue& object;
        void operator()(const char* name, std::optional<std::string>& field) {
            const JsonValue* member = object.Find(name);
            if (member && member->IsString()) field = member->AsString();
        }
    };
    struct Writer {
        JsonValue object = JsonValue::MakeObject();
        void operator()(const char* name, std::optional<std::string>& field) {
            if (field) object.Set(name, *field);
        }
    };
};

}  // namespace kovra
