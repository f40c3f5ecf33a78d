// References to content assets by content path (relative to the content folder, for example
// "templates/vehicles/truck1.json"). Loaded once and shared; the references are cheap values.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace kovra {

class Object;

// An authored template (level, vehicle, ragdoll, row, effect). Its root object can be read
// without instantiating it (for example a level's number and price).
struct TemplateRef {
    std::string path;
    bool Empty() const { return path.empty(); }
    // The template's root object as loaded: inert (no hooks, never in a scene). Read only.
    // nullptr, with an error line, if the file cannot be loaded.
    const Object* Root() const;
    template <class T>
    const T* GetComponent() const;
    bool operator==(const TemplateRef&) const = default;
};

// A picture (PNG). Its size is read when the renderer first needs it. An absolute path names a
// file made at run time (a creative in the data folder's cache).
struct PictureRef {
    std::string path;
    bool Empty() const { return path.empty(); }
    bool operator==(const PictureRef&) const = default;
};

// A sound clip (WAV). Length() reads the file's header once and caches it.
struct AudioClipRef {
    std::string path;
    bool Empty() const { return path.empty(); }
    float Length() const;  // seconds; 0 with an error line when the file is missing or unreadable
    bool operator==(const AudioClipRef&) const = default;
};

struct FontRef {
    std::string path;
    bool Empty() const { return path.empty(); }
    bool operator==(const FontRef&) const = default;
};

// A texture made at run time (a video's output); 0 = none. Drawn by RawImage.
struct TextureId {
    uint32_t id = 0;
    bool operator==(const TextureId&) const = default;
};

namespace Content {
// The folder content paths are relative to; set by the app at start-up (default "content").
void SetRoot(const std::string& folder);
const std::string& Root();
std::string FullPath(const std::string& contentPath);  // an absolute path is kept as it is
// The same into `out`, whose storage is reused (no allocation once it is large enough).
void FullPathInto(const std::string& contentPath, std::string& out);
}  // namespace Content

}  // namespace kovra

#include "platform/object.h"

template <class T>
const T* kovra::TemplateRef::GetComponent() const {
    const Object* root = Root();
    return root ? root->GetComponent<T>() : nullptr;
}
