#include <windows.h>

#include <string>

#include "fs/system_dlls.h"

namespace vup {

void load_system_dlls() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (const wchar_t* name : {L"crypt32.dll", L"secur32.dll", L"bcrypt.dll"}) {
    // Kept loaded for the life of the process, so a later load by name finds it.
    (void)LoadLibraryExW((std::wstring(folder, length) + L"\\" + name).c_str(), nullptr,
                         LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}

}  // namespace vup
