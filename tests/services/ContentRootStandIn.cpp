// The content root for the service tests when they are built without the engine library.
#include "platform/assets.h"

namespace kovra::Content {
namespace {
std::string& RootFolder() {
    static std::string root = "content";
    return root;
}
}  // namespace
void SetRoot(const std::string& folder) { RootFolder() = folder; }
const std::string& Root() { return RootFolder(); }
std::string FullPath(const std::string& contentPath) { return RootFolder() + "/" + contentPath; }
}  // namespace kovra::Content
