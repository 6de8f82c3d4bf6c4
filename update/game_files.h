// Shared by the update run and the pre-launch check: the names they use in the
// game folder (the cache that spares hashing of unchanged files is digest_cache.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "fs/path_rules.h"
#include "update/digest_cache.h"  // for the steps that include only this header

namespace vup {

// True for names that end in ".dll" or ".rk" in any letter case: the only files
// that can be foreign, and the only ones the updater removes.
[[nodiscard]] bool is_watched_file(std::string_view game_path);

}  // namespace vup
