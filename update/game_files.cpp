#include "update/game_files.h"

#include "base/ascii.h"

namespace vup {

std::string display_path(PathView path) { return narrow_ascii(without_long_prefix(path)); }

bool is_watched_file(std::string_view game_path) {
  return ends_with_ignoring_ascii_case(game_path, ".dll") || ends_with_ignoring_ascii_case(game_path, ".rk");
}

}  // namespace vup
