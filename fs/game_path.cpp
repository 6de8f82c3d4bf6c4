/*
 * Checks and folds the relative, '/'-separated paths that manifests and the state name.
 * is_safe_game_path first rejects forbidden bytes through a table built at compile time. It then
 * checks each segment for dot names, edge spaces or dots, length and reserved device names.
 * fold_game_path lowers ASCII letters for case-blind comparison, and is_updater_owned_path uses
 * that form to spot the updater's own top-level files and download or removal leftovers at any
 * depth.
 */
#include "fs/game_path.h"

#include <string>

#include "base/ascii.h"
#include "base/constants.h"

namespace vup {
namespace {

// Only text is lowered, so lower must already be lowercase: "CON" matches "con", but "con" does
// not match "CON".
bool equals_lowered(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// Bytes never allowed in a game path: outside printable ASCII, and the nine that
// Windows gives a meaning in paths. A table: every path of a manifest and of a
// state passes through here.
struct ForbiddenBytes {
  bool forbidden[256] = {};
  constexpr ForbiddenBytes() {
    // Everything below space and above '~' is forbidden, which includes DEL and every byte of a
    // multibyte character.
    for (int c = 0; c < 256; ++c) forbidden[c] = c < 0x20 || c > 0x7E;
    for (const char c : {'"', '*', ':', '<', '>', '?', '\\', '|', '~'}) forbidden[static_cast<unsigned char>(c)] = true;
  }
};
constexpr ForbiddenBytes forbidden_bytes;

bool is_forbidden_byte(unsigned char c) { return forbidden_bytes.forbidden[c]; }

bool is_safe_segment(std::string_view segment) {
  // Windows drops trailing dots and spaces from names, so refusing them keeps two manifest names
  // from reaching one file.
  if (segment.empty() || segment == "." || segment == "..") return false;
  if (segment.front() == ' ') return false;
  if (segment.back() == ' ' || segment.back() == '.') return false;
  if (segment.size() > max_game_path_segment) return false;
  return !is_reserved_device_name(segment);
}

}  // namespace

bool is_safe_game_path(std::string_view path) {
  // A leading '/' would make the path absolute.
  if (path.empty() || path.size() > max_game_path_length) return false;
  if (path.front() == '/') return false;
  for (char c : path) {
    if (is_forbidden_byte(static_cast<unsigned char>(c))) return false;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    // Segments run between slashes, so "a//b" or a trailing slash gives an empty segment and the
    // path is refused.
    if (!is_safe_segment(path.substr(start, end - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string fold_game_path(std::string_view path) {
  std::string folded(path);
  for (char& c : folded) c = ascii_lower(c);
  return folded;
}

bool is_updater_owned_path(std::string_view path) {
  const std::string folded = fold_game_path(path);
  // Only the first segment is compared with the state, marker and backup names, so a file of the
  // same name in a subfolder is a game file.
  const std::string_view top = std::string_view(folded).substr(0, folded.find('/'));
  const std::string state = fold_game_path(state_file_name);
  const std::string marker = fold_game_path(install_marker_name);
  for (const std::string& name : {state, state + temporary_suffix, marker, marker + temporary_suffix}) {
    if (top == name) return true;
  }
  if (is_launcher_backup_name(top)) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = folded.find('/', start);
    const std::size_t end = slash == std::string::npos ? folded.size() : slash;
    // Any segment, folder or file, that ends in either suffix marks the path as the updater's.
    for (const std::string_view part : {std::string_view(download_suffix), std::string_view(removal_suffix)}) {
      if (end - start >= part.size() && folded.compare(end - part.size(), part.size(), part) == 0) return true;
    }
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

std::string launcher_backup_name(int index) {
  std::string name = updater_executable;
  // Index 0 has no number. Index 2 gives the executable name, then ".2", then the backup suffix.
  if (index != 0) name += "." + std::to_string(index);
  return name + launcher_backup_suffix;
}

bool is_launcher_backup_name(std::string_view name) {
  for (int i = 0; i < launcher_backup_count; ++i) {
    if (equals_lowered(name, fold_game_path(launcher_backup_name(i)))) return true;
  }
  return false;
}

bool is_reserved_device_name(std::string_view segment) {
  // The stem stops at the first dot, so "nul.txt" and "con.tar.gz" are reserved too. Trailing
  // spaces are dropped, so "aux .dat" is reserved as well.
  std::string_view stem = segment.substr(0, segment.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // Every device name has 3, 4, 6 or 7 characters.
  if (stem.size() != 3 && stem.size() != 4 && stem.size() != 6 && stem.size() != 7) return false;

  static constexpr std::string_view devices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const std::string_view device : devices) {
    if (equals_lowered(stem, device)) return true;
  }
  // Matches "com1" to "com9" and "lpt1" to "lpt9". A trailing 0 is not reserved here.
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    const std::string_view prefix = stem.substr(0, 3);
    return equals_lowered(prefix, "com") || equals_lowered(prefix, "lpt");
  }
  return false;
}

}  // namespace vup
