#include "tools/common/interrupt.h"

#include "tools/common/interrupt_platform.h"

namespace vup::tools {
namespace {

std::atomic<bool>* stop_flag = nullptr;

}  // namespace

bool first_interrupt() {
  // Only a lock-free atomic here: a signal handler calls it.
  return stop_flag != nullptr && !stop_flag->exchange(true);
}

void stop_on_interrupt(std::atomic<bool>& stop) {
  stop_flag = &stop;
  handle_interrupts();
}

}  // namespace vup::tools
