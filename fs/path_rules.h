// Rules of path text, pure and portable. The Windows forms are templates over the
// character type, so the native tests check them on std::wstring as the Windows
// build uses them.
#pragma once

#include <string>
#include <string_view>

#include "fs/platform_path.h"

namespace vup {

// "\\?\": under this prefix a Windows path may be longer than the classic limit and
// is taken as it stands (no "." or ".." folding, no trailing-dot trimming).
template <class Char>
inline constexpr Char long_path_prefix[] = {Char('\\'), Char('\\'), Char('?'), Char('\\'), Char(0)};

// True when `path` begins with "\\": it carries the prefix already, or names a
// network share ("\\server\share").
template <class Char>
[[nodiscard]] bool begins_with_double_backslash(std::basic_string_view<Char> path) {
  return path.size() >= 2 && path[0] == Char('\\') && path[1] == Char('\\');
}

// `path` with the long-path prefix in front, as given.
template <class Char>
[[nodiscard]] std::basic_string<Char> with_long_prefix(const std::basic_string<Char>& path) {
  return long_path_prefix<Char> + path;
}

// `path` in the long form, unless it begins with "\\" (prefixed or a network path),
// which stays as it is.
template <class Char>
[[nodiscard]] std::basic_string<Char> long_path_form(const std::basic_string<Char>& path) {
  if (begins_with_double_backslash(std::basic_string_view<Char>(path))) return path;
  return with_long_prefix(path);
}

// `path` without a leading long-path prefix.
template <class Char>
[[nodiscard]] std::basic_string_view<Char> without_long_prefix(std::basic_string_view<Char> path) {
  const std::basic_string_view<Char> prefix = long_path_prefix<Char>;
  if (path.starts_with(prefix)) path.remove_prefix(prefix.size());
  return path;
}

// folder + the platform's separator + name.
[[nodiscard]] PathString join_path(const PathString& folder, PathView name);
// The same for a name in ASCII (a game path's part, a fixed file name).
[[nodiscard]] PathString child_path(const PathString& folder, std::string_view name);
// The folder that holds `path` (everything before its last separator).
[[nodiscard]] PathString parent_folder(const PathString& path);

}  // namespace vup
