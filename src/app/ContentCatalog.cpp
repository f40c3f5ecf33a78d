/*
 * Builds the catalog from JSON files alone, in two hops. The level scene is searched for its
 * manager component, whose two lists hold the paths of the level and vehicle templates. Each
 * template is then opened and its root component gives one item, in list order. CheckPair runs the
 * same read afresh on each call and looks for the two numbers in the result.
 */
#include "app/ContentCatalog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/json.h"

namespace kovra {

namespace {

namespace fs = std::filesystem;

// Leaves out untouched on failure; error then names the file, and for a parse failure the parser's
// reason as well.
bool ReadJson(const fs::path& file, JsonValue& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    JsonResult r = JsonValue::Parse(text.str());
    if (!r) {
        error = file.string() + ": " + r.error;
        return false;
    }
    out = *r.value;
    return true;
}

// The root component of `type` in a template file.
const JsonValue* RootComponent(const JsonValue& file, const std::string& type) {
    const JsonValue& objects = file["objects"];
    // Keeps objects[0] in range. Only that first object is searched, not its children, unlike in
    // FindComponent.
    if (!objects.IsArray() || objects.Items().empty()) return nullptr;
    for (const JsonValue& c : objects[0]["components"].Items())
        if (c.GetString("type") == type) return &c;
    return nullptr;
}

// Searches the whole object tree with a stack of its own instead of recursion, the last sibling
// first, and returns the first match it meets. The result points into scene, so scene has to
// outlive it.
const JsonValue* FindComponent(const JsonValue& scene, const std::string& type) {
    std::vector<const JsonValue*> walk;
    for (const JsonValue& o : scene["objects"].Items()) walk.push_back(&o);
    while (!walk.empty()) {
        const JsonValue* o = walk.back();
        walk.pop_back();
        for (const JsonValue& c : (*o)["components"].Items())
            if (c.GetString("type") == type) return &c;
        for (const JsonValue& child : (*o)["children"].Items()) walk.push_back(&child);
    }
    return nullptr;
}

}  // namespace

// Appends to out without clearing it, and items read before a failure stay there.
bool ReadContentCatalog(const std::string& contentFolder, ContentCatalog& out, std::string& error) {
    fs::path content = contentFolder;
    JsonValue scene;
    if (!ReadJson(content / "scenes" / "MyLevel.json", scene, error)) return false;
    const JsonValue* manager = FindComponent(scene, "MyLevelManager");
    if (!manager) {
        error = "the level scene has no MyLevelManager";
        return false;
    }
    auto read = [&](const char* list, const char* type, const char* noKey, const char* nameKey,
                    std::vector<CatalogItem>& items) {
        for (const JsonValue& path : (*manager)[list].Items()) {
            JsonValue file;
            if (!ReadJson(content / path.AsString(), file, error)) return false;
            const JsonValue* c = RootComponent(file, type);
            if (!c) {
                error = path.AsString() + " has no " + type + " at its root";
                return false;
            }
            items.push_back({c->GetInt(noKey, 1), c->GetString(nameKey), c->GetInt("coins"), path.AsString()});
        }
        return true;
    };
    // The key spellings have to match the template files letter for letter. The vehicles are not
    // read once a level has failed.
    return read("levelPrefabList", "Level", "levelNo", "levelName", out.levels) &&
           read("truckAndRagdollPrefabList", "TruckAndRagdoll", "vehcileNo", "vechileName", out.vehicles);
}

std::string CheckPair(const std::string& contentFolder, int level, int vehicle) {
    ContentCatalog catalog;
    std::string error;
    if (!ReadContentCatalog(contentFolder, catalog, error)) return error;
    // With levels 1, 2 and 3, asking for 7 gives "there is no level 7 (the levels are 1, 2, 3)".
    // An empty result means the number was found.
    auto missing = [](const char* kind, int no, const std::vector<CatalogItem>& items) -> std::string {
        std::string numbers;
        for (const CatalogItem& i : items) {
            if (i.no == no) return "";
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(i.no);
        }
        return "there is no " + std::string(kind) + " " + std::to_string(no) + " (the " + kind + "s are " +
               (numbers.empty() ? "none" : numbers) + ")";
    };
    std::string why = missing("level", level, catalog.levels);
    return why.empty() ? missing("vehicle", vehicle, catalog.vehicles) : why;
}

}  // namespace kovra
