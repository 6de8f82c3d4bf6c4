// velmora-update: the headless updater with the server and key built into this release.
#include <cstdio>
#include <cstring>

#include "tools/common/command_line.h"
#include "tools/common/dll_search.h"
#include "tools/update/console_view.h"
#include "tools/update/velmora_update.h"

int main(int argc, char** argv) {
  vup::tools::restrict_dll_search();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("velmora-update " VELMORA_TOOL_VERSION);
    return 0;
  }
  vup::tools::ConsoleView view(stderr);
  return vup::tools::run_velmora_update(vup::tools::command_line_arguments(argc, argv),
                                        vup::builtin_update_settings(), view);
}
