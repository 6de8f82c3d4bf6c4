/*
 * Decides, ignoring ASCII case, whether a folder entry name is allowed: either it ends with one of
 * a fixed set of file endings or it equals one of a short list of exact names; same_name is the
 * shared case-blind comparison.
 */
#include "install/folder_names.h"

#include "base/ascii.h"

namespace vup {

bool same_name(std::string_view a, std::string_view b) { return equals_ignoring_ascii_case(a, b); }

bool is_allowed_entry(std::string_view name) {
  constexpr std::string_view endings[] = {".rk", ".dll", ".acm", ".aes", ".avi", ".manifest", ".vup-part"};
  constexpr std::string_view names[] = {"VelmoraUpdater.installing",     "VelmoraUpdater.installing.tmp",
                                        "VelmoraUpdater.state.json.tmp", "quillfen.ini",
                                        "quillfen.ini.tmp",              "Data",
                                        "README.txt"};
  for (const std::string_view end : endings) {
    if (ends_with_ignoring_ascii_case(name, end)) return true;
  }
  for (const std::string_view allowed : names) {
    if (same_name(name, allowed)) return true;
  }
  return false;
}

}  // namespace vup
