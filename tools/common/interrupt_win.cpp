// Windows: a console control handler (it runs on a thread of its own).
#include <windows.h>

#include "tools/common/interrupt_platform.h"

namespace vup::tools {
namespace {

constexpr char stopping[] = "Stopping... (press Ctrl+C again to end at once)\n";
constexpr UINT control_c_exit = 0xC000013A;  // STATUS_CONTROL_C_EXIT, as an unhandled Ctrl+C ends a program

BOOL WINAPI on_control(DWORD) {
  if (!first_interrupt()) ExitProcess(control_c_exit);
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), stopping, sizeof stopping - 1, &written, nullptr);
  return TRUE;  // handled: the task ends by itself
}

}  // namespace

void handle_interrupts() {
  SetConsoleCtrlHandler(on_control, TRUE);
}

}  // namespace vup::tools
