// POSIX: the device and inode of the file a path names, links followed.
#include <sys/stat.h>

#include "tools/publish/published_secrets.h"

namespace vup::publish {

std::optional<FileIdentity> file_identity(const PathString& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace vup::publish
