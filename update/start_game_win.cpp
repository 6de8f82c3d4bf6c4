// Windows: the game starts through the shell, which asks for elevation when the
// game's manifest wants it.
#include "update/start_game.h"

#include "base/shell_open_win.h"

namespace vup {

int start_process(const PathString& folder, const PathString& executable) {
  return shell_open(executable.c_str(), folder.c_str(), nullptr);
}

}  // namespace vup
