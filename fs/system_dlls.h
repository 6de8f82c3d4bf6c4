// DLLs that Wine's own WinHTTP and crypt32 load by name with a search that begins
// in the program's folder, whatever the process restricted. Loaded first from the
// system folder by full path, they are the copies every later load by name gets.
#pragma once

namespace vup {

// Loads crypt32, secur32 and bcrypt from the system folder by full path. Call at
// start, after the DLL search is restricted and before any network call. Costs
// nothing on Windows, where those loads are restricted already; does nothing on
// POSIX.
void load_system_dlls();

}  // namespace vup
