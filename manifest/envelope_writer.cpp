/*
 * Builds the signed envelope as compact JSON text. It holds the payload in Base64 and a detached
 * Ed25519 signature by the first key as sig. Only when there are more keys does it add a sigs
 * array, pairing each further key's Base64 public key with its signature.
 */
#include "manifest/envelope_writer.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "manifest/base64.h"

namespace quillfen::updater {
namespace {

std::string signature_text(std::string_view payload, const SigningKey& key) {
  std::uint8_t signature[crypto_sign_BYTES];
  // The raw payload bytes are signed, not their Base64 text, so a reader verifies after decoding.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                       key.secret_key);
  return base64_encode(signature, sizeof signature);
}

}  // namespace

std::string write_signed_envelope(std::string_view payload, std::span<const SigningKey> keys) {
  nlohmann::json envelope{
      {"payload", base64_encode(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())},
      {"sig", signature_text(payload, keys.front())}};
  if (keys.size() > 1) {
    nlohmann::json extra = nlohmann::json::array();
    for (const SigningKey& key : keys.subspan(1)) {
      extra.push_back({{"key", base64_encode(key.public_key, sizeof key.public_key)},
                       {"sig", signature_text(payload, key)}});
    }
    envelope["sigs"] = std::move(extra);
  }
  return envelope.dump();
}

}  // namespace quillfen::updater
