// Windows: the read-only attribute and Defender's Controlled Folder Access.
#include <windows.h>

#include "fs/write_refusal.h"

namespace vup {
namespace {

// 1 blocks, 2 audits and 3-6 block or audit disk changes only; 0 or no value is off.
bool enabled_in(const wchar_t* key) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"EnableControlledFolderAccess", RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  return value != 0;
}

}  // namespace

WriteRefusal classify_write_error(int error) { return classify_windows_error(error); }
WriteRefusal classify_create_error(int error) { return classify_windows_create_error(error); }

bool controlled_folder_access_on() {
  // A policy set by an administrator wins over the player's own setting.
  return enabled_in(L"SOFTWARE\\Policies\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\"
                    L"Controlled Folder Access") ||
         enabled_in(L"SOFTWARE\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\"
                    L"Controlled Folder Access");
}

void make_writable(const PathString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  (void)SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

}  // namespace vup
