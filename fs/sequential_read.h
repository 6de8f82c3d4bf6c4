// The platform half of reading a whole file from start to end, as hash_file does.
#pragma once

#include <cstdint>

#include "fs/platform_path.h"
#include "fs/unique_file.h"

namespace vup {

// Opens `path` for one read from start to end; not valid when it cannot be opened.
// On POSIX anything but a regular file is refused without waiting for it.
[[nodiscard]] UniqueFile open_sequential(const PathString& path);
// Reads up to `count` bytes into `buffer`: how many (0 at the end), or -1 on failure.
[[nodiscard]] std::int64_t read_piece(const UniqueFile& file, unsigned char* buffer, std::uint32_t count);

}  // namespace vup
