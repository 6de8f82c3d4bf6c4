/*
 * Words the address and key checks that the programs themselves link (check_base_address,
 * decode_builtin_key) as verdicts and sentences for velmora-check-config. update_url_problem turns
 * an AddressProblem into one sentence with a sample address. A key goes through check_public_key,
 * and its verdict then becomes a word (verdict_word) and a sentence (key_problem).
 * next_public_key_problem reuses the header's public_key_problem for the optional second key. No
 * state is kept between calls.
 */
#include "tools/check_config/release_settings.h"

#include <cstdint>

#include "manifest/base64.h"
#include "net/base_address.h"

namespace vup::tools {
namespace {

// The sentence's reason for each of the address rules.
const char* address_reason(AddressProblem problem) {
  switch (problem) {
    case AddressProblem::none: break;
    case AddressProblem::not_https: return "it must begin with https://";
    case AddressProblem::plain_http: return "it must begin with https:// (updates never come over plain http)";
    case AddressProblem::no_host: return "it names no host";
    case AddressProblem::no_final_slash: return "it must end with \"/\", as a folder does";
    case AddressProblem::no_host_before_port: return "it names no host before the port";
    case AddressProblem::bad_port: return "the port must be a number from 1 to 65535";
    case AddressProblem::bad_host:
      return "the host name may hold only letters, digits, dots and hyphens (no user name, no [address])";
  }
  // Reached for none and for any value outside the listed cases; update_url_problem has already
  // returned before asking for none.
  return "";
}

}  // namespace

std::string update_url_problem(std::string_view url) {
  BaseAddress parts;
  const AddressProblem problem = check_base_address(url, false, parts);
  if (problem == AddressProblem::none) return "";
  return "the update address \"" + std::string(url) + "\" is not one the updater accepts: " + address_reason(problem) +
         ". A good one: https://updates.example.com/game/";
}

KeyVerdict check_public_key(std::string_view key) {
  if (key.empty()) return KeyVerdict::missing;
  // The secret-key marker is tested before decoding, so secret key text gets its own verdict
  // rather than "malformed".
  if (key.find("VELMORA-SECRET-KEY-") != std::string_view::npos) return KeyVerdict::secret;
  std::uint8_t bytes[32];
  // Only whether decoding succeeds matters; the decoded bytes are thrown away.
  if (!quillfen::updater::decode_builtin_key(key, bytes)) return KeyVerdict::malformed;
  return KeyVerdict::accepted;
}

const char* verdict_word(KeyVerdict verdict) {
  switch (verdict) {
    case KeyVerdict::accepted: return "accepted";
    case KeyVerdict::missing: return "missing";
    case KeyVerdict::secret: return "secret";
    case KeyVerdict::malformed: return "malformed";
  }
  // Fallback for a value outside the enumerators.
  return "malformed";
}

std::string key_problem(KeyVerdict verdict) {
  switch (verdict) {
    case KeyVerdict::accepted: return "";
    case KeyVerdict::missing:
      return "the public key is missing: give the 44 characters that velmora-publish keygen printed "
             "(velmora-publish public-key --secret-key FILE prints them again)";
    case KeyVerdict::secret:
      return "this is the SECRET key, not the public key: built into a program, anyone could read it out and sign "
             "updates that every player accepts. Give the public key, which velmora-publish public-key "
             "--secret-key FILE prints";
    case KeyVerdict::malformed: break;
  }
  return "the public key is malformed: it must be 44 characters of Base64 that decode to 32 bytes, as "
         "velmora-publish keygen prints it";
}

std::string next_public_key_problem(std::string_view next_key, std::string_view key) {
  // The next key is optional, and main passes "" when it is not given.
  if (next_key.empty()) return "";
  // The next key is checked by the same rules as the key, so a malformed next key is reported even
  // when the key itself is missing.
  if (std::string problem = public_key_problem(next_key); !problem.empty()) return "the next public key: " + problem;
  if (key.empty()) return "a next public key needs the key it comes after: set the public key too";
  return "";
}

}  // namespace vup::tools
