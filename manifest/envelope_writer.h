// Writing the signed envelope that envelope.h reads, for the publisher: the
// manifest text as "payload", its signature by the first key as "sig", which every
// launcher reads, and with more than one key a "sigs" entry {"key", "sig"} for each
// further key, which launchers that know that key read. Kept out of envelope.cpp so
// that the launcher, which only reads envelopes, carries no signing code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillfen::updater {

// An Ed25519 key pair that signs releases.
struct SigningKey {
  std::uint8_t public_key[32];
  std::uint8_t secret_key[64];  // the seed followed by the public key
};

// The envelope of `payload` signed with each of `keys`, in order. `keys` must hold
// at least one key, and the signing library must have started (sodium_init).
[[nodiscard]] std::string write_signed_envelope(std::string_view payload, std::span<const SigningKey> keys);

}  // namespace quillfen::updater
