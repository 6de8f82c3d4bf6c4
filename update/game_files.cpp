/*
 * Tells watched game files apart by suffix alone, ignoring ASCII case, so "a.DLL" and "b.Rk" both
 * count.
 */
#include "update/game_files.h"

#include "base/ascii.h"

namespace vup {

bool is_watched_file(std::string_view game_path) {
  return ends_with_ignoring_ascii_case(game_path, ".dll") || ends_with_ignoring_ascii_case(game_path, ".rk");
}

}  // namespace vup
