/*
 * Decides whether a launcher brought by a release could go on updating the game. It reads the
 * downloaded program and looks for the trust settings embedded in it. It then tests those settings
 * against the envelope of the current release. Each problem comes back as the end of a sentence,
 * and an empty string means no problem.
 */
#include "update/successor_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "manifest/base64.h"
#include "manifest/envelope.h"
#include "net/http.h"

namespace vup {
namespace {

// Far above any launcher's size; a larger download is no launcher.
constexpr std::uint32_t max_successor_read = 256u * 1048576;

// Whether a launcher that knows `key_texts` would trust `envelope`, by the check
// the launcher itself makes ("sig", or an entry of "sigs" made with one of them).
bool verifies(std::string_view envelope, const std::vector<std::string>& key_texts) {
  // A key that fails to decode is skipped rather than fatal: one key that verifies is enough, and
  // no usable key at all fails the check.
  std::vector<quillfen::updater::PublicKey> keys;
  for (const std::string& text : key_texts) {
    std::uint8_t key[32];
    if (!quillfen::updater::decode_builtin_key(text, key)) continue;
    keys.emplace_back();
    std::copy(std::begin(key), std::end(key), keys.back().begin());
  }
  return !keys.empty() &&
         quillfen::updater::check_envelope_signature(envelope, keys).error == quillfen::updater::manifest_ok;
}

}  // namespace

std::string successor_trust_problem(const LauncherTrust& trust, std::string_view envelope) {
  // The first problem found is the one reported: development build first, then the address, then
  // the signature.
  if (std::string problem = development_build_problem(trust); !problem.empty()) return problem;
  if (!parse_base_address(trust.update_url, /*allow_plain_http=*/false)) {
    return "its update address " + trust.update_url + " is not an https address it could update from";
  }
  // The envelope is the same text this run verified, so the check uses exactly the bytes the new
  // launcher would face.
  if (verifies(envelope, trust.public_keys)) return "";
  return "none of its keys verifies this release's signature, so it would refuse this release and every later one";
}

std::string successor_problem(const PathString& file, std::string_view envelope) {
  std::string bytes;
  // A file over the cap is reported as not a launcher at all; any other read failure reports the
  // system error code.
  const ReadResult read = read_whole_file(file, max_successor_read, bytes);
  if (read != read_ok) {
    return read == read_too_large ? "it is far larger than a launcher"
                                  : "it could not be read (error " + std::to_string(last_error_code()) + ")";
  }
  const FoundTrust found = find_launcher_trust(bytes);
  // Only a single trust block goes on to the trust test; finding none or several both reject the
  // file.
  switch (found.result) {
    case TrustSearch::none:
      return "it carries no update address or key, so it is not a launcher this game can update with";
    case TrustSearch::conflicting:
      return "it carries the settings of more than one launcher";
    case TrustSearch::found:
      break;
  }
  return successor_trust_problem(found.trust, envelope);
}

}  // namespace vup
