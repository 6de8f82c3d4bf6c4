#include "net/transfer_limits.h"

#include <cstdio>

namespace vup::net {
namespace {

std::string seconds_text(std::uint32_t milliseconds) {
  char text[32];
  if (milliseconds % 1000 == 0) {
    std::snprintf(text, sizeof text, "%lu s", static_cast<unsigned long>(milliseconds / 1000));
  } else {
    std::snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
  }
  return text;
}

}  // namespace

SpeedFloor::SpeedFloor(const HttpPatience& patience, Clock::time_point start)
    : floor_bytes_(patience.floor_bytes),
      window_(std::chrono::milliseconds(patience.floor_window_ms)),
      step_(window_ / 64),
      start_(start) {
  samples_.emplace_back(start, 0);
}

bool SpeedFloor::too_slow(Clock::time_point now, std::uint64_t total) {
  if (floor_bytes_ == 0 || window_ <= Clock::duration::zero()) return false;
  if (now - samples_.back().first >= step_) samples_.emplace_back(now, total);
  if (now - start_ < window_) return false;
  // The oldest sample kept is the newest one at or before the window's start: the
  // bytes counted since then are never fewer than those of the window itself.
  const Clock::time_point window_start = now - window_;
  while (samples_.size() >= 2 && samples_[1].first <= window_start) samples_.pop_front();
  return total - samples_.front().second < floor_bytes_;
}

std::string stalled_text(const HttpPatience& patience) {
  return "the update server stopped answering (timed out after " + seconds_text(patience.receive_timeout_ms) + ")";
}

std::string too_slow_text(const HttpPatience& patience) {
  return "the update server sent too slowly (fewer than " + std::to_string(patience.floor_bytes) + " bytes in " +
         seconds_text(patience.floor_window_ms) + ")";
}

}  // namespace vup::net
