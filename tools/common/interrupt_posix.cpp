// POSIX: SIGINT and SIGTERM.
#include <signal.h>
#include <unistd.h>

#include "tools/common/interrupt.h"

namespace vup::tools {
namespace {

std::atomic<bool>* stop_flag = nullptr;

constexpr char stopping[] = "Stopping... (interrupt again to end at once)\n";

extern "C" void on_signal(int signal_number) {
  // Only lock-free atomics and async-signal-safe calls here.
  if (stop_flag == nullptr || stop_flag->exchange(true)) {
    // The second time: end as the signal would have ended the process.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  (void)!::write(STDERR_FILENO, stopping, sizeof stopping - 1);
}

}  // namespace

void stop_on_interrupt(std::atomic<bool>& stop) {
  stop_flag = &stop;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vup::tools
