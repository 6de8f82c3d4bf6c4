// Windows: the volume serial number and file index of the file or folder a path
// names, read through a handle that asks for no access to the content.
#include <windows.h>

#include "fs/unique_file.h"
#include "tools/publish/published_secrets.h"

namespace vup::publish {

std::optional<FileIdentity> file_identity(const PathString& path) {
  if (path.empty()) return std::nullopt;
  // Backup semantics lets the same call open a folder.
  UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace vup::publish
