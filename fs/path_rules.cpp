/*
 * Joins a folder and a name with the platform's separator, and cuts a path back to the folder that
 * holds it.
 */
#include "fs/path_rules.h"

#include "fs/file_primitives.h"

namespace vup {

PathString join_path(const PathString& folder, PathView name) {
  PathString path = folder;
  path += path_separator;
  path += name;
  return path;
}

PathString child_path(const PathString& folder, std::string_view name) { return join_path(folder, widen_bytes(name)); }

PathString parent_folder(const PathString& path) {
  const auto separator = path.find_last_of(path_separator);
  // With no separator, as in a bare name, the parent is empty.
  return separator == PathString::npos ? PathString() : path.substr(0, separator);
}

}  // namespace vup
