// Internal to net/: the response body's rules that both transports share, so the
// tests can reach them: the announced length, the byte limit, and a short body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"

namespace vup::net {

// Content-Length text: decimal digits only. A value beyond 64 bits is reported as
// the largest value (always above any limit); anything else is not a length.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view text);

// The read loop's bookkeeping: the running total is checked against the limit
// before a chunk reaches the sink, so no byte past the limit is ever handed over.
class BodyDelivery {
 public:
  enum class Step { go_on, too_large, sink_stopped };

  BodyDelivery(std::uint64_t limit, const DataSink& sink) : limit_(limit), sink_(sink) {}

  // Checked before any byte is read.
  [[nodiscard]] bool announced_too_large(std::uint64_t content_length) const { return content_length > limit_; }
  [[nodiscard]] Step deliver(const std::uint8_t* bytes, std::uint32_t count);
  // A body that ends before its announced length broke off; it is not a success.
  [[nodiscard]] bool ended_short(std::optional<std::uint64_t> announced) const {
    return announced && total_ < *announced;
  }
  [[nodiscard]] std::uint64_t total() const { return total_; }

 private:
  std::uint64_t limit_;
  const DataSink& sink_;
  std::uint64_t total_ = 0;
};

[[nodiscard]] std::string broke_off_text(std::uint64_t received, std::uint64_t announced);

}  // namespace vup::net
