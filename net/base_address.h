// The update server's base address: the rules by which the program accepts one. The
// configure step asks the same rules (through tools/check_config) of the address a
// build is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vup {

// The parts of an accepted base address.
struct BaseAddress {
  bool secure = true;
  std::string host;
  std::uint16_t port = 443;
  std::string base_path;  // begins and ends with "/"
};

// Why an address is refused, the first rule it breaks in the order they are checked.
enum class AddressProblem {
  none,
  not_https,            // no "https://" (nor "http://" where allowed)
  plain_http,           // "http://" where it is not allowed
  no_host,              // nothing, or "/" at once, after the scheme
  no_final_slash,       // the address does not end with "/"
  no_host_before_port,  // ":port" with no host before it
  bad_port,             // the port is not a number from 1 to 65535
  bad_host,             // the host holds more than letters, digits, dots and hyphens
};

// "https://host[:port]/path/" (or "http://" when allowed): `out` gets the parts when
// the answer is AddressProblem::none.
[[nodiscard]] AddressProblem check_base_address(std::string_view address, bool allow_plain_http, BaseAddress& out);

// The parts of an accepted address; empty when refused.
[[nodiscard]] std::optional<BaseAddress> parse_base_address(std::string_view address, bool allow_plain_http);

}  // namespace vup
