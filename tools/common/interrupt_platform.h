// The platform half of stop_on_interrupt.
#pragma once

namespace vup::tools {

// True on the first interrupt, which sets the stop flag. False on a later one, or
// when there is no flag: the handler then ends the process at once. Safe in a
// signal handler.
[[nodiscard]] bool first_interrupt();
// Installs the platform's handler, which calls first_interrupt.
void handle_interrupts();

}  // namespace vup::tools
