/*
 * Turns an update outcome into the lines velmora-update prints. outcome_line gives a one-line
 * status that starts with the outcome's short text. advice_lines picks, from the outcome code and
 * its cause, a sentence on what to check or do next, or nothing when that case has no advice. The
 * connection sentences are built from the parsed update address so that they name the host, and
 * the download advice names the game path taken from the outcome's message.
 */
#include "tools/update/advice.h"

#include <optional>
#include <string_view>

#include "net/http.h"
#include "net/secure_failure.h"
#include "net/trust_store.h"

namespace vup::tools {
namespace {

// ASCII-only case mapping, independent of the C locale, so the same bytes compare the same way on
// every machine.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  }
  return true;
}

std::string raised(std::string text) {
  if (!text.empty()) text[0] = ascii_upper(text[0]);
  return text;
}

// Said in words, with the host, the same in both builds: the Windows build's
// message keeps WinHTTP's code as it is ("request failed (error 12029)").
std::optional<std::string> no_connection_sentence(Cause cause, std::string_view update_address) {
  // An address that does not parse gives no sentence, and advice_lines then gives no advice for
  // this outcome.
  const std::optional<BaseAddress> address = parse_base_address(update_address, false);
  if (!address) return std::nullopt;
  switch (cause) {
    case Cause::connection_refused: return net::connect_failure_sentence(net::ConnectFailure::refused, *address);
    case Cause::cannot_connect: return net::connect_failure_sentence(net::ConnectFailure::cannot_connect, *address);
    case Cause::host_not_found: return net::connect_failure_sentence(net::ConnectFailure::name_not_found, *address);
    default: return std::nullopt;
  }
}

constexpr char stalled_advice[] =
    "The update server stopped answering, or sent too slowly: check that it is not overloaded and that this "
    "machine's connection to it works (a firewall, a proxy); the release itself is not at fault. Run "
    "velmora-update again: it goes on where it stopped.";

// A download's message is the game path, ": ", and what went wrong (a fixed form),
// so the path can be shown; what to advise follows the cause alone.
std::string_view download_path(const Outcome& outcome) {
  const std::string_view message = outcome.message;
  // find returns npos when there is no ": ", and substr then keeps the whole message.
  return message.substr(0, message.find(": "));
}

}  // namespace

std::string outcome_line(const Outcome& outcome) {
  const std::string_view short_text = outcome_short_text(outcome.code);
  std::string message = outcome.message.empty() ? std::string("out of memory") : outcome.message;
  // The status says "server" where the message says "host"; once is enough.
  constexpr std::string_view host_not_verified = "the update host could not be verified: ";
  // rfind at position 0 tests for a prefix: "the update host could not be verified: x" keeps only
  // "x", since the status text already says it.
  if (outcome.code == code_not_verified && message.rfind(host_not_verified, 0) == 0) {
    message.erase(0, host_not_verified.size());
  }
  // When the message already opens with the short text, in any case, it is printed alone with its
  // first letter raised; otherwise the short text leads, as in "short: message".
  if (!starts_with_ignoring_case(message, short_text)) return std::string(short_text) + ": " + message;
  return raised(std::move(message));
}

std::vector<std::string> advice_lines(const Outcome& outcome, std::string_view update_address) {
  switch (outcome.code) {
    case code_unreachable: {
      // A stalled connection gets the same advice as a stalled download, before the address is
      // looked at.
      if (outcome.cause == Cause::timed_out) return {stalled_advice};
      const std::optional<std::string> sentence = no_connection_sentence(outcome.cause, update_address);
      if (!sentence) return {};
      return {raised(*sentence) + ": check that the update server is running and that this machine can reach it "
                                  "(a firewall, a proxy), then run velmora-update again."};
    }
    case code_game_missing:
      return {"This folder holds no game yet: add --install to install the game here, or name the game's folder "
              "with --folder DIR."};
    case code_not_verified:
      // Other verification failures get no advice; only a certificate from an unknown authority
      // gets this one.
      if (outcome.cause != Cause::untrusted_authority) return {};
      return {std::string("If the update host's certificate comes from a private certificate authority, ") +
              net::private_ca_advice() + "; a public host needs a certificate from a public authority."};
    case code_untrusted:
      if (outcome.cause != Cause::key_mismatch) return {};
      return {"The release on the update server was signed with another key than the one built into this program. "
              "The studio must publish with the secret key of this program's public key, or build the program with "
              "the public key of the key that signed the release (velmora-publish public-key --secret-key FILE "
              "prints it)."};
    case code_download_failed: {
      const std::string path(download_path(outcome));
      switch (outcome.cause) {
        case Cause::missing_on_server:
          return {"The update server does not have " + path +
                  " (it answered 404): the release there is incomplete. Upload the release's whole files/ folder "
                  "with its manifest.json, then run velmora-update again."};
        case Cause::damaged_file:
          return {"The update server sends " + path +
                  " with another size or content than the release lists: the copy there is damaged. Upload the "
                  "release's whole files/ folder again, then run velmora-update again."};
        case Cause::timed_out:
          return {stalled_advice};
        default:
          return {};
      }
    }
    default:
      return {};
  }
}

}  // namespace vup::tools
