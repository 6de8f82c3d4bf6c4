// POSIX half of the installer's probe: folder listing (opendir/readdir) and lstat queries.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "install/folder_probe.h"

namespace vup {
namespace {

// Closes the opendir stream when list_folder returns by any path; copies are deleted so the stream
// is closed only once.
class Folder {
 public:
  explicit Folder(DIR* folder) : folder_(folder) {}
  ~Folder() {
    if (folder_ != nullptr) closedir(folder_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  DIR* get() const { return folder_; }

 private:
  DIR* folder_;
};

}  // namespace

FolderListing list_folder(const PathString& folder) {
  FolderListing listing;
  Folder handle(opendir(folder.c_str()));
  if (handle.get() == nullptr) return listing;
  for (;;) {
    // readdir gives null both at the end and on an error, so errno is cleared first to tell the
    // two apart.
    errno = 0;
    const dirent* entry = readdir(handle.get());
    if (entry == nullptr) {
      if (errno != 0) return listing;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    listing.names.emplace_back(entry->d_name);
    // Reaching folder_listing_cap ends the listing with ok set, so a listing can be cut short.
    if (listing.names.size() >= folder_listing_cap) break;
  }
  listing.ok = true;
  return listing;
}

PathKind path_kind(const PathString& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // ENOTDIR, where a part of the path is not a folder, also counts as missing.
    return errno == ENOENT || errno == ENOTDIR ? PathKind::missing : PathKind::other;
  }
  return S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::other;
}


}  // namespace vup
