// Internal to net/: the pieces of the client that do not depend on the transport,
// so that both transports share one rule and the tests can reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"
#include "net/response_body.h"  // for the transports, which include this header

namespace vup::net {

// The secure-failure flags as WinHTTP reports them; the POSIX transport maps
// OpenSSL's verification result onto the same bits.
inline constexpr std::uint32_t flag_rev_failed = 0x01;
inline constexpr std::uint32_t flag_invalid_cert = 0x02;
inline constexpr std::uint32_t flag_revoked = 0x04;
inline constexpr std::uint32_t flag_invalid_ca = 0x08;
inline constexpr std::uint32_t flag_name_invalid = 0x10;
inline constexpr std::uint32_t flag_date_invalid = 0x20;
inline constexpr std::uint32_t flag_wrong_usage = 0x40;

// True for WinHTTP's secure-channel error codes (12037, 12038, 12045, 12057,
// 12157, 12169, 12170, 12175, 12179).
[[nodiscard]] bool is_secure_channel_error(std::uint32_t code);

// The player's sentence for a failed secure connection, chosen by the first rule
// that holds (date, authority, name, revoked, not valid, could not be set up),
// the authority sentence naming the keeper of the trust store (trust_store.h),
// followed by " (error N, flags 0x%08x)".
[[nodiscard]] std::string secure_failure_text(std::uint32_t code, std::uint32_t flags);

// The cause of a failed secure connection, by the same rules as its sentence:
// untrusted_authority for the authority's rule, certificate for any other.
[[nodiscard]] Cause secure_failure_cause(std::uint32_t code, std::uint32_t flags);

// Why no connection to the update host was made.
enum class ConnectFailure { refused, cannot_connect, timed_out, name_not_found };

// The sentence that says so and names the host (with its port when that is not the
// scheme's own): "the connection to updates.example.com was refused".
[[nodiscard]] std::string connect_failure_sentence(ConnectFailure kind, const BaseAddress& address);

// The same followed by " (error N)": "the connection to updates.example.com was
// refused (error 7)".
[[nodiscard]] std::string connect_failure_text(ConnectFailure kind, const BaseAddress& address, long code);

[[nodiscard]] Cause connect_failure_cause(ConnectFailure kind);

// What a WinHTTP error code of a request that made no connection means
// (12029 cannot connect: WinHTTP does not tell refused from unreachable, 12002
// timed out, 12007 name not found); nothing for any other code.
[[nodiscard]] std::optional<ConnectFailure> winhttp_connect_failure(std::uint32_t code);

}  // namespace vup::net
