/*
 * Asks statvfs about the file's folder, so the file itself need not exist; the result is total
 * capacity, not free space.
 */
#include "engine/services/VolumeSize.h"

#include <sys/statvfs.h>

#include <filesystem>

namespace kovra {

uint64_t VolumeSizeOf(const std::string& file) {
    std::string folder = std::filesystem::path(file).parent_path().string();
    struct statvfs volume {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &volume) != 0) return 0;
    return static_cast<uint64_t>(volume.f_blocks) * static_cast<uint64_t>(volume.f_frsize);
}

}  // namespace kovra
