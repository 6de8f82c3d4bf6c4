#include "net/base_address.h"

namespace vup {
namespace {

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Sets `value` to the port when `text` is one: 1 to 5 digits naming 1 to 65535.
bool parse_port(std::string_view text, std::uint16_t& value) {
  // At most five digits keeps the number below 100000, so it cannot overflow.
  if (text.empty() || text.size() > 5) return false;
  unsigned long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  if (number < 1 || number > 65535) return false;
  value = static_cast<std::uint16_t>(number);
  return true;
}

}  // namespace

AddressProblem check_base_address(std::string_view address, bool allow_plain_http, BaseAddress& out) {
  std::string_view rest;
  if (address.starts_with("https://")) {
    out.secure = true;
    rest = address.substr(8);
  } else if (address.starts_with("http://")) {
    if (!allow_plain_http) return AddressProblem::plain_http;
    out.secure = false;
    rest = address.substr(7);
  } else {
    return AddressProblem::not_https;
  }
  const std::size_t slash = rest.find('/');
  if (rest.empty() || slash == 0) return AddressProblem::no_host;
  if (slash == std::string_view::npos || address.back() != '/') return AddressProblem::no_final_slash;

  const std::string_view authority = rest.substr(0, slash);
  out.base_path = std::string(rest.substr(slash));
  out.port = out.secure ? 443 : 80;
  std::string_view host = authority;
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    if (host.empty()) return AddressProblem::no_host_before_port;
    if (!parse_port(authority.substr(colon + 1), out.port)) return AddressProblem::bad_port;
  }
  for (char c : host) {
    if (!is_host_char(c)) return AddressProblem::bad_host;
  }
  out.host = std::string(host);
  return AddressProblem::none;
}

std::optional<BaseAddress> parse_base_address(std::string_view address, bool allow_plain_http) {
  BaseAddress out;
  if (check_base_address(address, allow_plain_http, out) != AddressProblem::none) return std::nullopt;
  return out;
}

}  // namespace vup
