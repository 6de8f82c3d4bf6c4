// The signed envelope around the manifest: {"payload": Base64 of the manifest text,
// "sig": Base64 of its Ed25519 signature}, optionally with further signatures of
// the same payload, "sigs": [{"key": Base64 public key, "sig": Base64 signature},
// ...], so that a release can be read by launchers that know different keys while
// a studio changes its key. Readers that do not know "sigs" ignore it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"

namespace quillfen::updater {

// An Ed25519 public key, as built into a launcher.
using PublicKey = std::array<std::uint8_t, 32>;

// Checks the envelope's form, verifies the signature over the decoded payload, and
// only then parses the payload as a manifest (seq at least `min_seq`). The envelope
// is trusted when "sig" verifies with one of `public_keys`, or when the first entry
// of "sigs" that names one of them carries a signature that verifies with it.
// Entries that are malformed or name other keys are passed over, as a reader that
// does not know "sigs" passes over the whole list; "sig" must be well-formed in
// every case. Envelope failures are codes 1 to 3; any exception on the way becomes
// code 12. Never throws.
[[nodiscard]] ManifestResult open_signed_manifest(std::string_view envelope,
                                                  std::span<const PublicKey> public_keys,
                                                  std::int64_t min_seq) noexcept;

// The same with one key.
[[nodiscard]] ManifestResult open_signed_manifest(std::string_view envelope,
                                                  const std::uint8_t (&public_key)[32],
                                                  std::int64_t min_seq) noexcept;

// The envelope's checks up to and including the signature, without reading the
// payload as a manifest: manifest_ok when a launcher that knows `public_keys`
// would trust it, or the code (1 to 3, or 12) and detail it would stop with.
[[nodiscard]] ManifestResult check_envelope_signature(std::string_view envelope,
                                                      std::span<const PublicKey> public_keys) noexcept;

// The decoded "payload" of an envelope whose signature is NOT checked, for the
// publisher reading back its own earlier release, which may be signed with a key it
// no longer holds: the bytes when the envelope is a JSON object whose "payload" is
// Base64, else nothing. Nothing it returns may be trusted. Throws only when memory
// runs out.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> unverified_envelope_payload(std::string_view envelope);

}  // namespace quillfen::updater
