#include "tools/publish/signing.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "manifest/base64.h"
#include "manifest/envelope.h"

namespace vup::publish {
namespace {

std::string signature_text(std::string_view payload, const KeyPair& keys) {
  std::uint8_t signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                       keys.secret_key);
  return quillfen::updater::base64_encode(signature, sizeof signature);
}

}  // namespace

bool read_signing_keys(const std::vector<PathString>& files, std::vector<KeyPair>& keys, std::string& error) {
  keys.clear();
  for (const PathString& file : files) {
    KeyPair read;
    if (!read_secret_key_file_noting_old_form(file, read, error)) return false;
    const auto same = std::find_if(keys.begin(), keys.end(), [&](const KeyPair& earlier) {
      return std::memcmp(earlier.public_key, read.public_key, sizeof read.public_key) == 0;
    });
    if (same != keys.end()) {
      error = "--secret-key " + narrow_ascii(file) + " holds the same key as --secret-key " +
              narrow_ascii(files[static_cast<std::size_t>(same - keys.begin())]) + "; give each key once";
      return false;
    }
    keys.push_back(read);
  }
  return true;
}

std::string signed_envelope(std::string_view payload, const std::vector<KeyPair>& keys) {
  nlohmann::json envelope{
      {"payload",
       quillfen::updater::base64_encode(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())},
      {"sig", signature_text(payload, keys.front())}};
  if (keys.size() > 1) {
    nlohmann::json extra = nlohmann::json::array();
    for (std::size_t i = 1; i < keys.size(); ++i) {
      extra.push_back({{"key", public_key_text(keys[i])}, {"sig", signature_text(payload, keys[i])}});
    }
    envelope["sigs"] = std::move(extra);
  }
  return envelope.dump();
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
