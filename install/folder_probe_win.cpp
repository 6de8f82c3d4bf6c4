// Win32 half of the installer's probe: folder listing (FindFirstFileExW) and attribute queries.
#include <windows.h>

#include <vector>

#include "fs/path_rules.h"
#include "fs/reparse_point.h"
#include "fs/utf8_path.h"
#include "install/folder_probe.h"

namespace vup {
namespace {

// Closes a FindFirstFileExW handle on scope exit, never an INVALID_HANDLE_VALUE.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (valid()) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// True only for the names "." and "..", which are left out of listings.
bool is_dot_entry(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

}  // namespace

FolderListing list_folder(const PathString& folder) {
  FolderListing listing;
  // The long form lets the search go past the classic path length limit.
  const PathString pattern = long_path_form(folder) + L"\\*";
  WIN32_FIND_DATAW data{};
  // FindFirstFileExW already fills data with the first entry, so the loop handles that entry
  // before it calls FindNextFileW.
  FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
  if (!find.valid()) return listing;
  for (;;) {
    if (!is_dot_entry(data.cFileName)) {
      listing.names.push_back(path_to_utf8(data.cFileName));
      if (listing.names.size() >= folder_listing_cap) break;
    }
    if (!FindNextFileW(find.get(), &data)) {
      // A failure other than running out of entries returns with ok still false.
      if (GetLastError() != ERROR_NO_MORE_FILES) return listing;
      break;
    }
  }
  listing.ok = true;
  return listing;
}

PathKind path_kind(const PathString& path) {
  const DWORD attributes = GetFileAttributesW(long_path_form(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // A missing parent folder gives ERROR_PATH_NOT_FOUND, so both codes mean missing; any other
    // error is other.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? PathKind::missing : PathKind::other;
  }
  DWORD tag = 0;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A compressed or cloud folder is a folder; only the find data names the tag.
    WIN32_FIND_DATAW data{};
    FindHandle find(
        FindFirstFileExW(long_path_form(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid()) return PathKind::other;
    // For a reparse point, dwReserved0 of the find data holds its tag; other entries pass tag 0.
    tag = data.dwReserved0;
  }
  return entry_nature(attributes, tag) == EntryNature::folder ? PathKind::directory : PathKind::other;
}


}  // namespace vup
