// The size of the volume a data file lives on, from which the files of the data folder take their
// share on a small volume (the log a quarter, the settings journal and the analytics queue a
// sixteenth each), so that none of them takes the room the settings need. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kovra {

// Bytes of the volume holding the folder of `file`; 0 when it cannot be told.
uint64_t VolumeSizeOf(const std::string& file);

}  // namespace kovra
