// Windows: starting a program through the shell, which asks for elevation when the
// program's manifest wants it. Used by the Windows halves only.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace vup {

// Opens `program` in `folder` with `arguments` (may be null). Returns 0 when the
// shell took it over, else the error, never 0.
[[nodiscard]] inline int shell_open(const wchar_t* program, const wchar_t* folder, const wchar_t* arguments) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The caller may end right after a hand-over: without this, the shell may still
  // be starting the program on another thread when this process exits, and the
  // start is lost with it.
  info.fMask = SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = L"open";
  info.lpFile = program;
  info.lpParameters = arguments;
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return 0;
  const int error = static_cast<int>(GetLastError());
  return error != 0 ? error : ERROR_GEN_FAILURE;  // a failure must never read as error 0
}

}  // namespace vup
