// Keeps the PC from going to sleep while a task downloads: a laptop that sleeps
// mid-download loses its connection.
#pragma once

namespace vup {

// While one lives, the system does not sleep for being idle (the screen may still
// turn off). Belongs to the thread that made it, which must also end it.
class KeepAwake {
 public:
  KeepAwake();
  ~KeepAwake();
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;
};

}  // namespace vup
