// POSIX: SIGINT and SIGTERM.
#include <signal.h>
#include <unistd.h>

#include "tools/common/interrupt_platform.h"

namespace vup::tools {
namespace {

constexpr char stopping[] = "Stopping... (interrupt again to end at once)\n";

extern "C" void on_signal(int signal_number) {
  // Only lock-free atomics and async-signal-safe calls here.
  if (!first_interrupt()) {
    // The second time: end as the signal would have ended the process.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  (void)!::write(STDERR_FILENO, stopping, sizeof stopping - 1);
}

}  // namespace

void handle_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vup::tools
