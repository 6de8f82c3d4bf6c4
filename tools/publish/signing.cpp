/*
 * Loads the release's signing keys and checks a signed manifest against each of them separately.
 * read_signing_keys rebuilds each pair from its file and rejects duplicates by public key.
 * refusal_by_any_key opens the envelope with one key at a time, as a launcher that knows only that
 * key would.
 */
#include "tools/publish/signing.h"

#include <algorithm>
#include <cstring>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "manifest/base64.h"
#include "manifest/envelope.h"

namespace vup::publish {

bool read_signing_keys(const std::vector<PathString>& files, std::vector<KeyPair>& keys, std::string& error) {
  keys.clear();
  for (const PathString& file : files) {
    KeyPair read;
    if (!read_secret_key_file_noting_old_form(file, read, error)) return false;
    // Comparing public keys catches the same key given in two files, even when one is in the old
    // form and the other in the new.
    const auto same = std::find_if(keys.begin(), keys.end(), [&](const KeyPair& earlier) {
      return std::memcmp(earlier.public_key, read.public_key, sizeof read.public_key) == 0;
    });
    // same - keys.begin() is also the index in files of the earlier file, because keys grows in
    // step with files.
    if (same != keys.end()) {
      error = "--secret-key " + narrow_ascii(file) + " holds the same key as --secret-key " +
              narrow_ascii(files[static_cast<std::size_t>(same - keys.begin())]) + "; give each key once";
      return false;
    }
    keys.push_back(read);
  }
  return true;
}

std::string refusal_by_any_key(std::string_view envelope, const std::vector<KeyPair>& keys) {
  for (const KeyPair& pair : keys) {
    quillfen::updater::PublicKey key;
    std::copy(std::begin(pair.public_key), std::end(pair.public_key), key.begin());
    const auto opened = quillfen::updater::open_signed_manifest(envelope, std::span(&key, 1), sequence_floor);
    if (opened.error != quillfen::updater::manifest_ok) {
      std::string message = "the manifest would be refused by a launcher that knows the key " + public_key_text(pair) +
                             ": " + quillfen::updater::manifest_error_text(opened.error);
      if (!opened.detail.empty()) message += " (" + opened.detail + ")";
      return message;
    }
  }
  return "";
}

std::string public_key_text(const KeyPair& keys) {
  return quillfen::updater::base64_encode(keys.public_key, sizeof keys.public_key);
}

}  // namespace vup::publish
