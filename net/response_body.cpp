/*
 * Applies the response-body rules the transports share: reading an announced length, counting
 * chunks against a byte limit before they reach the sink, and wording a body that ended short.
 */
#include "net/response_body.h"

#include <limits>

namespace vup::net {

std::optional<std::uint64_t> parse_content_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool overflow = false;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // True when value*10+digit would pass the 64-bit maximum; from then on value stops growing,
    // but every later character is still checked for being a digit.
    if (value > (max - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  return overflow ? max : value;
}

BodyDelivery::Step BodyDelivery::deliver(const std::uint8_t* bytes, std::uint32_t count) {
  // Counting first means a chunk that crosses the limit is refused whole: limit 100, total 90,
  // count 20 gives 110, too_large, and the sink never sees it.
  total_ += count;
  if (total_ > limit_) return Step::too_large;
  if (!sink_(bytes, count)) return Step::sink_stopped;
  return Step::go_on;
}

std::string broke_off_text(std::uint64_t received, std::uint64_t announced) {
  return "the connection broke off after " + std::to_string(received) + " of " + std::to_string(announced) +
         " bytes";
}

}  // namespace vup::net
