// Reading mesh files: nlohmann::json kept inside this file, a cache by full path.
#include "engine/MeshFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/assets.h"

namespace kovra {
namespace MeshFiles {
namespace {

// The finite check comes after the narrowing to float: 1e39 is a valid JSON number but too large
// for a float. On that failure v has already been overwritten, so callers must not use it after
// false.
bool ReadVec3(const nlohmann::json& j, Vec3& v) {
    if (!j.is_array() || j.size() != 3) return false;
    // Types are checked before reading because get<float>() throws on a string or null.
    for (const auto& c : j)
        if (!c.is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One cached outcome of a load. When mesh is nullptr, error holds the reason.
struct Entry {
    std::unique_ptr<MeshFile> mesh;  // nullptr: unreadable or bad
    std::string error;
};

}  // namespace

bool Parse(std::string_view text, MeshFile& out, std::string& error) {
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const auto verts = doc.find("vertices");
    if (verts == doc.end() || !verts->is_array() || verts->empty()) {
        error = "\"vertices\" must be a non-empty list of [x, y, z]";
        return false;
    }
    // Built in a local and moved to out only after the last check, which keeps out untouched on
    // failure.
    MeshFile m;
    m.positions.resize(verts->size());
    for (size_t i = 0; i < verts->size(); ++i)
        if (!ReadVec3((*verts)[i], m.positions[i])) {
            error = "vertex " + std::to_string(i) + " is not [x, y, z]";
            return false;
        }
    // A missing key and an empty list both pass (0 % 3 == 0) and leave triangles empty.
    if (const auto tris = doc.find("triangles"); tris != doc.end()) {
        if (!tris->is_array() || tris->size() % 3 != 0) {
            error = "\"triangles\" must list three vertex indices per triangle";
            return false;
        }
        // With 3 vertices, 0 to 2 pass. 3 and -1 are out of range, and 1.0 is refused because JSON
        // reads it as a float. The unsigned test comes first because a huge value such as 2^64-1
        // would turn negative as int64_t.
        for (const auto& t : *tris) {
            // Read at full width before the range check: no index narrows into range.
            if (!t.is_number_integer() || (t.is_number_unsigned() && t.get<uint64_t>() >= m.positions.size()) ||
                t.get<int64_t>() < 0 || t.get<int64_t>() >= static_cast<int64_t>(m.positions.size())) {
                error = "triangle index out of range (" + t.dump().substr(0, 40) + ")";
                return false;
            }
            m.triangles.push_back(static_cast<uint32_t>(t.get<int64_t>()));
        }
    }
    if (const auto norms = doc.find("normals"); norms != doc.end()) {
        if (!norms->is_array() || norms->size() != m.positions.size()) {
            error = "\"normals\" must hold one [x, y, z] per vertex";
            return false;
        }
        m.normals.resize(norms->size());
        for (size_t i = 0; i < norms->size(); ++i)
            if (!ReadVec3((*norms)[i], m.normals[i])) {
                error = "normal " + std::to_string(i) + " is not [x, y, z]";
                return false;
            }
    }
    out = std::move(m);
    return true;
}

const MeshFile* Load(const std::string& contentPath, std::string& error) {
    // Map nodes do not move and entries are not erased, so returned pointers survive later loads.
    static std::map<std::string, Entry> cache;  // by full path: a test may move the content root
    std::string path = Content::FullPath(contentPath);
    auto it = cache.find(path);
    if (it == cache.end()) {
        Entry entry;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            entry.error = "cannot be read";
        } else {
            std::stringstream text;
            text << in.rdbuf();
            auto mesh = std::make_unique<MeshFile>();
            if (Parse(text.str(), *mesh, entry.error)) entry.mesh = std::move(mesh);
        }
        // Failures are stored too, so a file repaired on disk is not read again in this process.
        it = cache.emplace(path, std::move(entry)).first;
    }
    if (!it->second.mesh) error = it->second.error;
    return it->second.mesh.get();
}

}  // namespace MeshFiles
}  // namespace kovra
