/*
 * Writes, reads and checks a small text marker in a folder where an install has started. Line one
 * is folder= followed by the folder's UTF-8 path, line two is a fixed sentence, and any later
 * lines are section/key=value pairs of held options. Both readers first read the whole file up to
 * install_marker_cap. They then either check that line one names this folder or rebuild the
 * options from the later lines; any read failure gives false or nullopt.
 */
#include "install/install_marker.h"

#include <charconv>

#include "fs/file_primitives.h"
#include "fs/path_rules.h"
#include "fs/utf8_path.h"
#include "install/folder_names.h"
#include "log/log.h"

namespace vup {
namespace {

// The integer of a held-option line's value; none unless it is all decimal digits
// (with an optional minus sign).
std::optional<int> parse_value(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Text such as "12x", "+3" or a number beyond int range is refused, while "-5" gives -5.
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string install_marker_content(std::string_view folder_utf8, const std::optional<GameOptions>& held) {
  std::string content = "folder=" + std::string(folder_utf8) +
                        "\nAn install of the game into this folder has started; VelmoraUpdater carries it on.\n";
  if (held) {
    for (const OptionsEntry& entry : options_entries(*held)) {
      content += entry.section + "/" + entry.key + "=" + entry.value + "\n";
    }
  }
  return content;
}

bool marker_names_folder(std::string_view content, std::string_view folder_utf8) {
  constexpr std::string_view prefix = "folder=";
  if (!content.starts_with(prefix)) return false;
  std::string_view named = content.substr(prefix.size());
  // Only line one counts; a file with CRLF endings leaves a \r, which is dropped next.
  named = named.substr(0, named.find('\n'));
  if (!named.empty() && named.back() == '\r') named.remove_suffix(1);
  return same_name(named, folder_utf8);
}

std::optional<GameOptions> marker_held_options(std::string_view content) {
  OptionsValues values;
  // Slot i here must pair with options_read_keys[i], and the seen check below relies on indices 2
  // to 5.
  int* const fields[6] = {&values.height, &values.width, &values.largescreen,
                          &values.intro,  &values.effects, &values.music};
  bool seen[6] = {};
  std::size_t line_number = 0;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // A last line without a newline is still read; npos then empties content and ends the loop.
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (++line_number <= 2) continue;  // the folder and what the file is
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    for (int i = 0; i < 6; ++i) {
      const OptionsKey& key = options_read_keys[i];
      // Names compare exactly, so case matters here; a repeated line overwrites the value from an
      // earlier one.
      if (name != std::string(key.section) + "/" + key.key) continue;
      const std::optional<int> value = parse_value(line.substr(equals + 1));
      // One bad value for a known key throws away all held options.
      if (!value) return std::nullopt;
      *fields[i] = *value;
      seen[i] = true;
    }
  }
  // The four switches of the launcher section are always written together.
  if (!seen[2] || !seen[3] || !seen[4] || !seen[5]) return std::nullopt;
  return options_from_values(values);
}

PathString install_marker_path(const PathString& folder) { return child_path(folder, install_marker_name); }

bool install_marker_matches(const PathString& folder) {
  std::string content;
  // Any result but read_ok counts as no match.
  if (read_whole_file(install_marker_path(folder), install_marker_cap, content) != read_ok) return false;
  return marker_names_folder(content, path_to_utf8(folder));
}

std::optional<GameOptions> read_marker_held_options(const PathString& folder) {
  std::string content;
  if (read_whole_file(install_marker_path(folder), install_marker_cap, content) != read_ok) return std::nullopt;
  return marker_held_options(content);
}

bool write_install_marker(const PathString& folder, const std::optional<GameOptions>& held,
                          const std::function<void(std::string_view)>& log) {
  const std::string content = install_marker_content(path_to_utf8(folder), held);
  // Written on the window's thread: one try, never the wait for a held file that
  // would freeze the window. A marker that is not written is only logged.
  if (write_file_atomically(install_marker_path(folder), content.data(), static_cast<std::uint32_t>(content.size()),
                            nullptr, /*held_wait_ms=*/0)) {
    return true;
  }
  const std::string_view line = "install: could not write the install marker";
  // A given callback takes the line instead of the default log.
  if (log) {
    log(line);
  } else {
    write_log_line(line);
  }
  return false;
}

// Whether remove_file succeeds is not reported to the caller.
void remove_install_marker(const PathString& folder) { remove_file(install_marker_path(folder)); }

}  // namespace vup
