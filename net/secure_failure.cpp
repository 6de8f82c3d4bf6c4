/*
 * Turns transport failures into the player's sentences and causes. For secure-channel failures,
 * secure_rule picks one rule from the error code and the flag bits, and both secure_failure_text
 * and secure_failure_cause go through it, so a sentence and its cause always agree. For
 * connections never made, a ConnectFailure kind names the host in its sentence and maps to a
 * Cause, and winhttp_connect_failure turns WinHTTP codes into those kinds.
 */
#include "net/secure_failure.h"

#include <cstdio>

#include "net/trust_store.h"

namespace vup::net {

bool is_secure_channel_error(std::uint32_t code) {
  switch (code) {
    case 12037: case 12038: case 12045: case 12057: case 12157:
    case 12169: case 12170: case 12175: case 12179:
      return true;
    default:
      return false;
  }
}

namespace {

// The rules of the secure-failure sentence, in the order they are tested.
enum class SecureRule { date, authority, name, revoked, not_valid, other };

// The first rule that holds wins: code 12045 with flag_date_invalid set gives date, not authority,
// because the date test comes first.
SecureRule secure_rule(std::uint32_t code, std::uint32_t flags) {
  if (code == 12037 || (flags & flag_date_invalid) != 0) return SecureRule::date;
  if (code == 12045 || (flags & flag_invalid_ca) != 0) return SecureRule::authority;
  if (code == 12038 || (flags & flag_name_invalid) != 0) return SecureRule::name;
  if (code == 12170 || (flags & flag_revoked) != 0) return SecureRule::revoked;
  // Either flag_invalid_cert or flag_wrong_usage alone is enough, as the mask tests both bits at
  // once.
  if (code == 12169 || code == 12179 || (flags & (flag_invalid_cert | flag_wrong_usage)) != 0) {
    return SecureRule::not_valid;
  }
  return SecureRule::other;
}

}  // namespace

std::string secure_failure_text(std::uint32_t code, std::uint32_t flags) {
  std::string sentence;
  switch (secure_rule(code, flags)) {
    case SecureRule::date:
      sentence = "the host's certificate does not match this PC's date. Check that the PC's date and time are "
                 "correct, then run VelmoraUpdater again";
      break;
    case SecureRule::authority:
      sentence = std::string("the host's certificate is not from an authority ") + trust_store_owner() + " trusts";
      break;
    case SecureRule::name: sentence = "the host's certificate is for a different name"; break;
    case SecureRule::revoked: sentence = "the host's certificate has been revoked"; break;
    case SecureRule::not_valid: sentence = "the host's certificate is not valid"; break;
    case SecureRule::other: sentence = "a secure connection to the host could not be set up"; break;
  }
  // 64 bytes cover the widest tail: the fixed text plus at most ten decimal digits and eight hex
  // digits for two 32-bit values.
  char tail[64];
  std::snprintf(tail, sizeof tail, " (error %lu, flags 0x%08lx)", static_cast<unsigned long>(code),
                static_cast<unsigned long>(flags));
  return sentence + tail;
}

Cause secure_failure_cause(std::uint32_t code, std::uint32_t flags) {
  return secure_rule(code, flags) == SecureRule::authority ? Cause::untrusted_authority : Cause::certificate;
}

std::string connect_failure_sentence(ConnectFailure kind, const BaseAddress& address) {
  std::string host = address.host;
  // The port is shown only when it differs from the scheme's default: port 8080 on a secure
  // address gives "host:8080", while port 443 gives the bare host.
  if (address.port != (address.secure ? 443 : 80)) host += ":" + std::to_string(address.port);
  switch (kind) {
    case ConnectFailure::refused: return "the connection to " + host + " was refused";
    case ConnectFailure::cannot_connect: return "no connection to " + host + " could be made";
    case ConnectFailure::timed_out: return "the connection to " + host + " timed out";
    case ConnectFailure::name_not_found: return "the host name " + address.host + " was not found";
  }
  // Reached only for a value outside the four kinds; the sentence is then empty.
  return {};
}

std::string connect_failure_text(ConnectFailure kind, const BaseAddress& address, long code) {
  return connect_failure_sentence(kind, address) + " (error " + std::to_string(code) + ")";
}

Cause connect_failure_cause(ConnectFailure kind) {
  switch (kind) {
    case ConnectFailure::refused: return Cause::connection_refused;
    case ConnectFailure::cannot_connect: return Cause::cannot_connect;
    case ConnectFailure::timed_out: return Cause::timed_out;
    case ConnectFailure::name_not_found: return Cause::host_not_found;
  }
  return Cause::none;
}

std::optional<ConnectFailure> winhttp_connect_failure(std::uint32_t code) {
  switch (code) {
    case 12029: return ConnectFailure::cannot_connect;
    case 12002: return ConnectFailure::timed_out;
    case 12007: return ConnectFailure::name_not_found;
    default: return std::nullopt;
  }
}

}  // namespace vup::net
