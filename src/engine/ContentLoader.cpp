// Loads scene and template files into inert prototype trees, and clones prototypes into the
// scene. Prototypes are loaded once per path and kept, so instantiating is a copy of components
// plus a remap of the references inside the copy; JSON is read only at first use.
// Content errors name the file, the object and the field, and loading goes on with the default.
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/EngineState.h"
#include "platform/log.h"
#include "platform/reflect.h"

namespace kovra {

using json = nlohmann::json;

namespace {

// State shared by one LoadTemplate call while it builds a file. The first pass fills ids and
// pending, the second pass drains pending. A template nested inside the file is loaded with a
// FileContext of its own, so ids and error locations of the two files do not mix.
struct FileContext {
    std::string file;
    // Covers the objects written in this file, including the root of a template instance. Objects
    // below that root do not appear here, so a field cannot name them by id.
    std::unordered_map<std::string, Object*> ids;
    struct PendingFields {
        Component* component;
        Object* object;
        // Points into the JSON document held by LoadTemplate, so that document has to outlive the
        // second pass.
        const json* fields;
    };
    std::vector<PendingFields> pending;
    std::vector<std::unique_ptr<json>> overrideStore;  // keeps override JSON alive for pass 2
};

// Reports and returns, never throws, so callers can leave out one value or entry and go on. The
// object may be null when none has been built yet; the message then names just the file.
void ContentError(const FileContext& ctx, const Object* object, const std::string& what) {
    std::string where = ctx.file;
    if (object) where += ": object " + Log::Quote(object->Name());
    Log::Error("content error: " + where + ": " + what);
}

bool AssetExists(const std::string& path) {
    // With the error_code overload a file system failure gives false instead of an exception, so
    // an unreadable path is reported as a missing asset.
    std::error_code ec;
    return std::filesystem::is_regular_file(Content::FullPath(path), ec);
}

// Reads a component's fields from its JSON object.
// A JSON number as a float: false for one outside the float range (1e39 would read as infinity
// and reach the bodies and transforms as such).
bool ToFloat(const json& j, float& out) {
    const double d = j.get<double>();
    // The check comes before the cast because converting a double beyond the float range is
    // undefined behaviour. out is left untouched on failure.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(d);
    return true;
}

// Writes JSON values into one component's fields. A component's VisitFields calls back with each
// field's name and a reference to it, and the overload for the field's type looks up and checks
// the value. A field missing from the JSON is not written, so it keeps what the component already
// holds: the value from create() for a new component, the template's value for an override.
class LoadVisitor final : public FieldVisitor {
public:
    LoadVisitor(FileContext& ctx, Object* object, Component* component, const json& fields)
        : ctx_(ctx), object_(object), component_(component), fields_(fields) {}

    // Names found in the JSON, even those whose value was then rejected. LoadTemplate compares
    // this with the entry's keys to report unknown fields, so a badly typed field gets one error,
    // not two.
    std::unordered_set<std::string> used;

    void Field(const char* name, bool& v) override {
        if (const json* j = Lookup(name)) {
            if (j->is_boolean()) v = j->get<bool>();
            else Wrong(name, "true or false");
        }
    }
    void Field(const char* name, int& v) override {
        if (const json* j = Lookup(name)) {
            if (j->is_number_integer()) {
                auto x = j->get<int64_t>();
                if (x < INT32_MIN || x > INT32_MAX) Wrong(name, "a 32-bit integer");
                else v = static_cast<int>(x);
            } else if (j->is_boolean()) {
                // Lets a flag stored as an int be written as true or false: true becomes 1, false
                // becomes 0.
                v = j->get<bool>() ? 1 : 0;
            } else {
                Wrong(name, "an integer");
            }
        }
    }
    void Field(const char* name, float& v) override {
        if (const json* j = Lookup(name)) {
            // Read into a local first, so v changes only once the number has passed both checks.
            float f = 0;
            if (!j->is_number()) Wrong(name, "a number");
            else if (!ToFloat(*j, f)) Wrong(name, "a number within the float range");
            else v = f;
        }
    }
    void Field(const char* name, std::string& v) override {
        if (const json* j = Lookup(name)) {
            if (j->is_string()) v = j->get<std::string>();
            else Wrong(name, "a text");
        }
    }
    void Field(const char* name, Vec2& v) override {
        float f[2];
        if (Numbers(name, f, 2, 2)) v = {f[0], f[1]};
    }
    void Field(const char* name, Vec3& v) override {
        float f[3];
        if (Numbers(name, f, 3, 3)) v = {f[0], f[1], f[2]};
    }
    void Field(const char* name, Quat& v) override {
        float f[3];
        // Content gives a rotation as three Euler angles, not as four quaternion components.
        if (Numbers(name, f, 3, 3)) v = Quat::Euler({f[0], f[1], f[2]});
    }
    void Field(const char* name, Color& v) override {
        // Preset to 1 because the fourth number is optional: [0.2, 0.4, 0.6] fills the first three
        // entries and leaves the last at 1.
        float f[4] = {1, 1, 1, 1};
        if (Numbers(name, f, 3, 4)) v = {f[0], f[1], f[2], f[3]};
    }
    void Field(const char* name, LayerMask& v) override {
        const json* j = Lookup(name);
        if (!j) return;
        if (j->is_number_unsigned() || j->is_number_integer()) {
            // Range-checked before narrowing: 4294967296 is no mask, not the empty one.
            if (j->is_number_unsigned() ? j->get<uint64_t>() > UINT32_MAX : j->get<int64_t>() < 0)
                return Wrong(name, "a layer mask from 0 to 4294967295");
            v.bits = static_cast<uint32_t>(j->get<uint64_t>());
            return;
        }
        if (!j->is_array()) return Wrong(name, "a list of layer numbers");
        // Collected apart from v, so one bad entry rejects the whole list and leaves the field as
        // it was.
        LayerMask m;
        for (const json& e : *j) {
            if (!e.is_number_integer() || e.get<int64_t>() < 0 || e.get<int64_t>() > 31)
                return Wrong(name, "a list of layer numbers from 0 to 31");
            // The range check above keeps the shift below 32, where it is defined. A list [0, 3]
            // sets the bits with values 1 and 8.
            m.bits |= 1u << e.get<int64_t>();
        }
        v = m;
    }
    void Field(const char* name, ObjectRef& v) override {
        const json* j = Lookup(name);
        // An explicit null counts as no value: no error, and the reference stays as it is.
        if (!j || j->is_null()) return;
        if (!j->is_string()) return Wrong(name, "an object id");
        if (Object* o = Resolve(name, j->get<std::string>())) v = o;
    }
    void Field(const char* name, TemplateRef& v) override { Asset(name, v.path); }
    void Field(const char* name, PictureRef& v) override { Asset(name, v.path); }
    void Field(const char* name, AudioClipRef& v) override { Asset(name, v.path); }
    void Field(const char* name, FontRef& v) override { Asset(name, v.path); }
    void Field(const char* name, HandlerBinding& v) override {
        const json* j = Lookup(name);
        if (!j) return;
        // The contains tests must come before the [] accesses, because [] on a const JSON object
        // requires the key to exist.
        if (!j->is_object() || !j->contains("target") || !j->contains("handler") || !(*j)["target"].is_string() ||
            !(*j)["handler"].is_string())
            return Wrong(name, "{\"target\": id, \"handler\": name}");
        Object* target = Resolve(name, (*j)["target"].get<std::string>());
        if (!target) return;
        std::string handler = (*j)["handler"].get<std::string>();
        bool offered = false;
        // Any component of the target may offer the handler. The test works here because fields
        // are read in the second pass, when every object of the file already has its components.
        for (Component* c : target->Components()) offered = offered || c->Type().FindHandler(handler);
        if (!offered)
            ContentError(ctx_, object_,
                         "field " + std::string(name) + ": object \"" + target->Name() + "\" offers no handler \"" +
                             handler + "\"");
        v.target = target;
        v.handler = handler;
    }
    void ComponentRefField(const char* name, ComponentRefAccess access) override {
        const json* j = Lookup(name);
        if (!j || j->is_null()) return;
        if (!j->is_string()) return Wrong(name, "an object id");
        Object* o = Resolve(name, j->get<std::string>());
        if (!o) return;
        // The content names an object, not a component, so the first component of the accepted
        // type is taken. If an object carries two of that type, the second cannot be reached this
        // way.
        for (Component* c : o->Components())
            if (access.accepts(c)) {
                *access.handle = c->Handle();
                return;
            }
        ContentError(
            ctx_, object_,
            "field " + std::string(name) + ": object \"" + o->Name() + "\" has no component of the referenced type");
    }
    void List(const char* name, ListAccess access) override {
        const json* j = Lookup(name);
        if (!j) return;
        if (!j->is_array()) return Wrong(name, "a list");
        // The list takes the length of the JSON list before its elements are read. An element
        // whose value is rejected keeps its place, so the indices still match the content.
        access.resize(access.list, j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            // While element_ is set, Lookup returns that entry whatever the name, which lets the
            // ordinary Field overloads read list elements. The former value is put back so that a
            // list inside a list returns to its outer element.
            const json* saved = element_;
            element_ = &(*j)[i];
            access.visitElement(access.list, i, *this, name);
            element_ = saved;
        }
    }

private:
    const json* Lookup(const char* name) {
        // List elements have no key of their own. The list's name was already put in used when the
        // list itself was looked up.
        if (element_) return element_;
        auto it = fields_.find(name);
        if (it == fields_.end()) return nullptr;
        used.insert(name);
        return &*it;
    }
    void Wrong(const char* name, const char* expected) {
        ContentError(ctx_, object_,
                     std::string("component ") + component_->Type().name + ": field " + name + ": expected " +
                         expected + "; the default is kept");
    }
    // Reads between minN and maxN numbers into out and returns true only if all of them are valid.
    // On false, out may be partly filled, so callers must not use it.
    bool Numbers(const char* name, float* out, size_t minN, size_t maxN) {
        const json* j = Lookup(name);
        if (!j) return false;
        // Shorthand for uniform scaling: a "scale" field of 2 reads as 2, 2, 2. The name is tested
        // so that a lone number in another three-number field is still an error.
        if (j->is_number() && minN == 3 && maxN == 3 && std::string(name) == "scale") {
            if (!ToFloat(*j, out[0])) {
                Wrong(name, "a number within the float range");
                return false;
            }
            out[1] = out[2] = out[0];
            return true;
        }
        if (!j->is_array() || j->size() < minN || j->size() > maxN) {
            Wrong(name, minN == maxN ? "a list of numbers of the right length" : "3 or 4 numbers");
            return false;
        }
        for (size_t i = 0; i < j->size(); ++i) {
            if (!(*j)[i].is_number()) {
                Wrong(name, "numbers");
                return false;
            }
            if (!ToFloat((*j)[i], out[i])) {
                Wrong(name, "numbers within the float range");
                return false;
            }
        }
        return true;
    }
    Object* Resolve(const char* field, const std::string& id) {
        // Ids are looked up only in the file being loaded. An object defined further down is found
        // too, because all ids were gathered in the first pass.
        auto it = ctx_.ids.find(id);
        if (it == ctx_.ids.end()) {
            ContentError(ctx_, object_,
                         "field " + std::string(field) + ": no object with id \"" + id + "\" in this file");
            return nullptr;
        }
        return it->second;
    }
    void Asset(const char* name, std::string& path) {
        const json* j = Lookup(name);
        if (!j || j->is_null()) return;
        if (!j->is_string()) return Wrong(name, "a content path");
        std::string p = j->get<std::string>();
        // An empty path skips the existence check and is stored, so an override can clear a path
        // the template had set. A missing asset leaves the former path in place.
        if (!p.empty() && !AssetExists(p)) {
            ContentError(ctx_, object_, "field " + std::string(name) + ": missing asset \"" + p + "\"");
            return;
        }
        path = p;
    }

    FileContext& ctx_;
    Object* object_;
    Component* component_;
    const json& fields_;
    const json* element_ = nullptr;
};

// Points the references inside a clone at the clone's own objects and components.
class RemapVisitor final : public FieldVisitor {
public:
    // Both maps belong to CloneForest and must be set before the first visit, since the methods
    // dereference them unchecked.
    std::unordered_map<uint32_t, Object*>* objects = nullptr;             // by prototype slot
    std::unordered_map<uint32_t, ComponentHandle>* components = nullptr;  // by prototype slot

    void Field(const char*, bool&) override {}
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vec2&) override {}
    void Field(const char*, Vec3&) override {}
    void Field(const char*, Quat&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, LayerMask&) override {}
    void Field(const char*, TemplateRef&) override {}
    void Field(const char*, PictureRef&) override {}
    void Field(const char*, AudioClipRef&) override {}
    void Field(const char*, FontRef&) override {}
    void Field(const char*, ObjectRef& v) override {
        // Generation 0 marks an unset reference. Its index means nothing and could match a slot in
        // the map by chance, which would turn an empty reference into a real one.
        if (v.generation == 0) return;
        auto it = objects->find(v.index);
        // A target outside the cloned set has no entry, so the copy goes on referring to the same
        // object as its source.
        if (it != objects->end()) v = it->second;
    }
    // Only the target object differs between source and clone; the handler name stays valid as
    // copied.
    void Field(const char* name, HandlerBinding& v) override { Field(name, v.target); }
    void ComponentRefField(const char*, ComponentRefAccess access) override {
        if (access.handle->generation == 0) return;
        auto it = components->find(access.handle->index);
        if (it != components->end()) *access.handle = it->second;
    }
    void List(const char* name, ListAccess access) override {
        // The clone already has its elements, so the list is walked at its present size and never
        // resized.
        size_t n = access.size(access.list);
        for (size_t i = 0; i < n; ++i) access.visitElement(access.list, i, *this, name);
    }
};

// Keys that BuildObject accepts without an "unknown key" error. A new object key has to be added
// here as well as where it is read.
const std::unordered_set<std::string> OBJECT_KEYS = {"id",         "name",     "tag",      "layer",
                                                     "active",     "position", "rotation", "scale",
                                                     "components", "children", "template", "overrides"};

// Applies the plain object keys. A key that is absent or invalid calls no setter, so on a template
// instance the cloned value stays; an instance that gives only "position" keeps the template's
// rotation and scale.
void ReadTransform(FileContext& ctx, Object* o, const json& j) {
    // The name first, so that every error below names the object.
    if (j.contains("name")) {
        if (j["name"].is_string()) o->SetName(j["name"].get<std::string>());
        else ContentError(ctx, o, "name: expected a text");
    }
    // Returns true only when out was written. The three calls below share one variable, so a
    // setter must not run after a false result or it would apply the previous key's value.
    auto vec = [&](const char* key, Vec3& out) {
        if (!j.contains(key)) return false;
        const json& v = j[key];
        float f[3] = {};
        if (v.is_number() && std::string(key) == "scale") {
            if (!ToFloat(v, f[0])) {
                ContentError(ctx, o,
                             std::string(key) + ": expected a number within the float range; the default is kept");
                return false;
            }
            out = {f[0], f[0], f[0]};
            return true;
        }
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            ContentError(ctx, o, std::string(key) + ": expected [x, y, z]; the default is kept");
            return false;
        }
        if (!ToFloat(v[0], f[0]) || !ToFloat(v[1], f[1]) || !ToFloat(v[2], f[2])) {
            ContentError(ctx, o, std::string(key) + ": expected numbers within the float range; the default is kept");
            return false;
        }
        out = {f[0], f[1], f[2]};
        return true;
    };
    Vec3 v;
    if (vec("position", v)) o->SetLocalPosition(v);
    if (vec("rotation", v)) o->SetLocalRotation(Quat::Euler(v));
    if (vec("scale", v)) o->SetLocalScale(v);
    if (j.contains("tag")) {
        if (j["tag"].is_string()) o->SetTag(j["tag"].get<std::string>());
        else ContentError(ctx, o, "tag: expected a text");
    }
    if (j.contains("layer")) {
        // Read at full width before the range check: 4294967296 must not narrow to layer 0.
        const json& layer = j["layer"];
        // The unsigned test comes first because a value above the signed 64-bit range would not
        // survive the read as int64_t. A number such as 3.0 is not an integer to the JSON library
        // and is rejected.
        if (layer.is_number_integer() && !(layer.is_number_unsigned() && layer.get<uint64_t>() > 31) &&
            layer.get<int64_t>() >= 0 && layer.get<int64_t>() <= 31)
            o->SetLayer(static_cast<int>(layer.get<int64_t>()));
        else ContentError(ctx, o, "layer: expected an integer from 0 to 31");
    }
    if (j.contains("active")) {
        if (j["active"].is_boolean()) o->SetActive(j["active"].get<bool>());
        else ContentError(ctx, o, "active: expected true or false");
    }
}

void BuildObject(EngineState& s, FileContext& ctx, const json& j, Object* parent, int depth);

void AddId(FileContext& ctx, Object* o, const json& j) {
    if (!j.contains("id")) return;
    if (!j["id"].is_string()) return ContentError(ctx, o, "id: expected a text");
    std::string id = j["id"].get<std::string>();
    // emplace does not replace an existing entry. The second object is still built, but references
    // by that id lead to the first.
    if (!ctx.ids.emplace(id, o).second) ContentError(ctx, o, "id \"" + id + "\" is used twice; the first one counts");
}

// Places a copy of another file's root object under parent. Loading that file can in turn load the
// templates it uses; each is built once and cloned from then on.
void BuildTemplateInstance(EngineState& s, FileContext& ctx, const json& j, Object* parent) {
    if (!j["template"].is_string()) return ContentError(ctx, nullptr, "template: expected a content path");
    std::string path = j["template"].get<std::string>();
    TemplateData* t = s.LoadTemplate(path);
    // A file without objects yields a template whose root is null, so both the pointer and the
    // root need testing.
    if (!t || !t->root)
        return ContentError(ctx, nullptr, "template \"" + path + "\" cannot be loaded; object left out");
    // Cloned as a prototype because the result becomes part of the tree being loaded, not of the
    // running scene.
    Object* o = s.CloneTree(t->root, parent, true);
    ReadTransform(ctx, o, j);
    AddId(ctx, o, j);
    if (j.contains("overrides")) {
        const json& ov = j["overrides"];
        if (!ov.is_array()) return ContentError(ctx, o, "overrides: expected a list of components");
        for (const json& c : ov) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                ContentError(ctx, o, "overrides: each entry needs a \"type\"");
                continue;
            }
            std::string type = c["type"].get<std::string>();
            Component* target = nullptr;
            // Overrides match by type name and reach only the instance's root. With two components
            // of one type, the first is the one changed.
            for (Component* comp : o->Components())
                if (comp->Type().name == type) {
                    target = comp;
                    break;
                }
            if (!target) {
                ContentError(ctx, o, "overrides: the template root has no component " + type);
                continue;
            }
            // Queued like a new component's fields, so ids in an override resolve in the including
            // file. The template's own values were set when it was loaded, hence the override
            // wins. Two entries for the same type are applied in order, the later one last.
            ctx.pending.push_back({target, o, &c});
        }
    }
}

// First pass for one entry: creates the object, its components and its children, and leaves
// component fields for the second pass because they may refer to objects not built yet.
void BuildObject(EngineState& s, FileContext& ctx, const json& j, Object* parent, int depth) {
    if (!j.is_object()) return ContentError(ctx, parent, "an object entry must be a JSON object");
    // Bounds the recursion. Top-level entries have depth 0, so depths 0 to 64 are built and an
    // entry at depth 65 is dropped with everything below it.
    if (depth > 64) return ContentError(ctx, parent, "objects nested deeper than 64 levels are left out");
    if (j.contains("template")) return BuildTemplateInstance(s, ctx, j, parent);
    Object* o = s.NewObject("Object", true);
    if (parent) o->SetParent(parent, false);
    // Runs before AddId and the key check so that their errors already carry the object's own name
    // instead of the placeholder "Object".
    ReadTransform(ctx, o, j);
    AddId(ctx, o, j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!OBJECT_KEYS.count(it.key())) ContentError(ctx, o, "unknown key \"" + it.key() + "\"");
    if (j.contains("components")) {
        const json& comps = j["components"];
        if (!comps.is_array()) {
            ContentError(ctx, o, "components: expected a list");
        } else {
            for (const json& c : comps) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    ContentError(ctx, o, "a component entry needs a \"type\"");
                    continue;
                }
                std::string type = c["type"].get<std::string>();
                const ComponentType* t = ComponentRegistry::Find(type);
                if (!t) {
                    ContentError(ctx, o, "unknown component type \"" + type + "\"; left out");
                    continue;
                }
                Component* comp = s.AddComponent(*o, *t, t->create());
                ctx.pending.push_back({comp, o, &c});
            }
        }
    }
    if (j.contains("children")) {
        const json& children = j["children"];
        if (!children.is_array()) ContentError(ctx, o, "children: expected a list");
        else
            for (const json& c : children) BuildObject(s, ctx, c, o, depth + 1);
    }
}

}  // namespace

// Returns the prototype tree for a path, building it at the first call. Returns null if the file
// cannot be read or parsed, or if it is still being loaded further up the call chain. A non-null
// result can still have a null root.
TemplateData* EngineState::LoadTemplate(const std::string& path) {
    EngineState& s = *this;
    auto it = s.templates.find(path);
    if (it != s.templates.end()) {
        TemplateData* t = it->second.get();
        // Catches cycles of any length: if A includes B and B includes A, the second request for A
        // finds it still loading and gets null, so that instance is left out instead of recursing
        // without end.
        if (t->loading) {
            Log::Error("content error: " + path + ": a template includes itself");
            return nullptr;
        }
        // A failure is remembered, so a bad file is neither read again nor reported again on later
        // requests.
        return t->failed ? nullptr : t;
    }
    auto data = std::make_unique<TemplateData>();
    TemplateData* t = data.get();
    t->path = path;
    // Stored before the file is read, so that a nested request can see the loading flag. Nested
    // loads may rehash the map, but t stays valid because the map holds only the owning pointer.
    s.templates.emplace(path, std::move(data));

    std::ifstream in(Content::FullPath(path), std::ios::binary);
    if (!in) {
        Log::Error("content error: " + path + ": file not found under " + Content::Root());
        t->failed = true;
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
    // tested next.
    json doc = json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        Log::Error("content error: " + path + ": not a JSON object with an \"objects\" list");
        t->failed = true;
        return nullptr;
    }
    t->loading = true;
    FileContext ctx;
    ctx.file = path;
    t->container = NewObject(path, true);
    for (const json& o : doc["objects"]) BuildObject(s, ctx, o, t->container, 0);
    // Second pass: fields, now that every object of the file exists and ids resolve.
    for (auto& p : ctx.pending) {
        // A new visitor for each entry, since the set of used names has to match that entry's keys
        // alone.
        LoadVisitor v(ctx, p.object, p.component, *p.fields);
        p.component->VisitFields(v);
        // "type" chooses the component and is no field, so it is exempt from the unknown field
        // check.
        for (auto f = p.fields->begin(); f != p.fields->end(); ++f)
            if (f.key() != "type" && !v.used.count(f.key()))
                ContentError(ctx, p.object,
                             "component " + p.component->Type().name + ": unknown field \"" + f.key() + "\"");
    }
    t->loading = false;
    // The container holds all top-level objects of the file, but only the first of them serves as
    // the template's root.
    t->root = t->container->Children().empty() ? nullptr : t->container->Children().front();
    if (!t->root) {
        Log::Error("content error: " + path + ": no objects");
    }
    return t;
}

// The const_cast only fits the source into CloneForest's list type; the source is read there
// through a const pointer.
Object* EngineState::CloneTree(const Object* proto, Object* parent, bool asPrototype) {
    std::vector<Object*> roots = CloneForest({const_cast<Object*>(proto)}, parent, asPrototype);
    return roots.empty() ? nullptr : roots.front();
}

// Copies several trees in one go with shared maps, so a reference from one source tree into
// another ends up between their copies. Returns the copied roots in the order of sources. The walk
// uses its own stack instead of recursion, so deep trees do not use up the call stack.
std::vector<Object*> EngineState::CloneForest(const std::vector<Object*>& sources, Object* parent, bool asPrototype) {
    EngineState& s = *this;
    std::unordered_map<uint32_t, Object*> objects;
    std::unordered_map<uint32_t, ComponentHandle> components;
    std::vector<Component*> made;
    struct Frame {
        const Object* source;
        Object* parent;
    };
    std::vector<Object*> roots;
    std::vector<Frame> stack;
    // Pushed in reverse so the first source is popped first. For sources A (children B, C) and D,
    // the copies are made in the order A, B, C, D.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) stack.push_back({*it, parent});
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        Object* o = NewObject(f.source->name_, asPrototype);
        // Only the frames of the sources carry the caller's parent; deeper frames carry a copy
        // made in this call, so the comparison picks out exactly the roots, also when parent is
        // null.
        if (f.parent == parent) roots.push_back(o);
        o->tag_ = f.source->tag_;
        o->layer_ = f.source->layer_;
        o->activeSelf_ = f.source->activeSelf_;
        o->activeInHierarchy_ = false;  // RefreshActive raises it and calls the hooks
        o->localPosition_ = f.source->localPosition_;
        o->localRotation_ = f.source->localRotation_;
        o->localScale_ = f.source->localScale_;
        o->parent_ = f.parent;
        if (f.parent) {
            // The links are set directly, so the tree version has to be renewed here too. A
            // prototype without a parent is not attached as a scene root.
            f.parent->children_.push_back(o);
            s.treeVersion = NewTreeVersion();
        } else if (!asPrototype) AttachRoot(o);
        objects[f.source->slot_] = o;
        for (Component* c : f.source->components_) {
            // The cloned component's references still point at the source's objects until the
            // remap at the end.
            Component* copy = AddComponent(*o, *c->type_, c->type_->clone(*c));
            copy->enabled_ = c->enabled_;
            components[c->handle_.index] = copy->handle_;
            made.push_back(copy);
        }
        // Reverse push keeps children in authored order.
        for (auto it = f.source->children_.rbegin(); it != f.source->children_.rend(); ++it) stack.push_back({*it, o});
    }
    RemapVisitor remap;
    remap.objects = &objects;
    remap.components = &components;
    // Runs only after the whole forest is copied, because a component may refer to an object
    // visited later, which would not be in the maps yet.
    for (Component* c : made) c->VisitFields(remap);
    return roots;
}

}  // namespace kovra
