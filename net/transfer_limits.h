// Internal to net/: how long a transfer may take, shared by both transports. A
// server that stops answering ends the transfer by the receive time-out; one that
// trickles ends it by the speed floor; both are reported as timed out, with their
// own sentence.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "net/http.h"

namespace vup::net {

// Watches one transfer against the speed floor: fewer than `floor_bytes` received
// in any window of `floor_window_ms` ends it. The window is measured from the
// start of the request, so a server that sends nothing at all is caught too.
class SpeedFloor {
 public:
  using Clock = std::chrono::steady_clock;

  SpeedFloor(const HttpPatience& patience, Clock::time_point start);

  // `total` is the count of body bytes received so far. True once a whole window
  // has passed in which fewer than the floor's bytes arrived. The samples kept are
  // coarse (about 64 a window), so it may answer a sixty-fourth of a window late,
  // never early.
  [[nodiscard]] bool too_slow(Clock::time_point now, std::uint64_t total);

 private:
  std::uint64_t floor_bytes_;
  Clock::duration window_;
  Clock::duration step_;
  Clock::time_point start_;
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

// "the update server stopped answering (timed out after 30 s)"
[[nodiscard]] std::string stalled_text(const HttpPatience& patience);
// "the update server sent too slowly (fewer than 1024 bytes in 60 s)"
[[nodiscard]] std::string too_slow_text(const HttpPatience& patience);

}  // namespace vup::net
