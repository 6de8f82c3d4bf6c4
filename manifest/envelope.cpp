#include "manifest/envelope.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/constants.h"
#include "manifest/base64.h"
#include "manifest/json_format_handler.h"
#include "manifest/signature.h"

namespace quillfen::updater {
namespace {

struct Member {
  bool is_string = false;
  std::string text;
};

// One entry of "sigs", with the last value of each of its two members.
struct ExtraSignature {
  Member key;
  Member sig;
};

// The members of the envelope, each with its last value. The payload, up to a
// million characters of Base64, is taken over from the parser, not copied.
class EnvelopeHandler final : public JsonFormatHandler {
 public:
  Member payload;
  Member sig;
  std::vector<ExtraSignature> extra;  // empty unless the last "sigs" is an array

 protected:
  bool value(JsonScalar& value, bool& follow) override {
    switch (depth()) {
      case 1:
        if (in_sigs_) {
          extra.clear();
          follow = value.kind == JsonScalar::Kind::array;
        } else if (member_ != nullptr) {
          take(*member_, value);
        }
        break;
      case 2:  // an entry of "sigs"; only objects can hold a signature
        follow = value.kind == JsonScalar::Kind::object;
        if (follow) extra.emplace_back();
        break;
      case 3:
        if (member_ != nullptr) take(*member_, value);
        break;
      default:
        break;
    }
    return true;
  }
  bool member(std::string_view name) override {
    using namespace std::string_view_literals;
    if (depth() == 1) {
      in_sigs_ = name == "sigs"sv;
      member_ = name == "payload"sv ? &payload : name == "sig"sv ? &sig : nullptr;
    } else {  // depth 3: a member of the last entry of "sigs"
      member_ = name == "key"sv ? &extra.back().key : name == "sig"sv ? &extra.back().sig : nullptr;
    }
    return true;
  }
  bool end() override { return true; }

 private:
  static void take(Member& member, JsonScalar& value) {
    member.is_string = value.kind == JsonScalar::Kind::string;
    if (member.is_string) member.text = std::move(value.text);
  }

  Member* member_ = nullptr;
  bool in_sigs_ = false;
};

bool decode_fixed(const Member& member, std::uint8_t* out, std::size_t size, std::vector<std::uint8_t>& scratch) {
  if (!member.is_string || !base64_decode(member.text, scratch) || scratch.size() != size) return false;
  std::memcpy(out, scratch.data(), size);
  return true;
}

// Whether the first entry of "sigs" that names `key` verifies with it. Later entries
// for the same key are not tried, so a long list costs at most one check per key.
bool extra_signature_valid(const std::vector<ExtraSignature>& extra, const PublicKey& key,
                           const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> scratch;
  for (const ExtraSignature& entry : extra) {
    std::uint8_t named[32];
    if (!decode_fixed(entry.key, named, sizeof named, scratch) || !std::equal(key.begin(), key.end(), named)) {
      continue;
    }
    std::uint8_t signature[64];
    if (!decode_fixed(entry.sig, signature, sizeof signature, scratch)) return false;
    std::uint8_t public_key[32];
    std::memcpy(public_key, key.data(), sizeof public_key);
    return ed25519_signature_valid(signature, public_key, payload.data(), payload.size());
  }
  return false;
}

// Every check before the manifest itself; on success `payload` holds the signed bytes.
ManifestResult check_signed(std::string_view envelope, std::span<const PublicKey> public_keys,
                            std::vector<std::uint8_t>& payload) {
  if (envelope.size() > vup::max_envelope_size) return refusal(manifest_too_large);

  EnvelopeHandler read;
  if (!read_json_format(envelope, read) || !read.root_object()) return refusal(envelope_malformed, "not a JSON object");
  if (!read.payload.is_string || !read.sig.is_string) return refusal(envelope_malformed, "payload or sig missing");

  if (!base64_decode(read.payload.text, payload) || payload.empty() || payload.size() > vup::max_payload_size) {
    return refusal(envelope_malformed, "payload");
  }
  std::vector<std::uint8_t> sig;
  if (!base64_decode(read.sig.text, sig) || sig.size() != 64) {
    return refusal(envelope_malformed, "sig");
  }
  std::uint8_t signature[64];
  std::memcpy(signature, sig.data(), sizeof signature);
  for (const PublicKey& key : public_keys) {
    std::uint8_t public_key[32];
    std::memcpy(public_key, key.data(), sizeof public_key);
    if (ed25519_signature_valid(signature, public_key, payload.data(), payload.size())) return ManifestResult{};
  }
  for (const PublicKey& key : public_keys) {
    if (extra_signature_valid(read.extra, key, payload)) return ManifestResult{};
  }
  return refusal(signature_invalid);
}

ManifestResult internal_error() noexcept {
  ManifestResult result;  // allocates nothing, so this cannot throw again
  result.error = manifest_internal_error;
  return result;
}

}  // namespace

ManifestResult open_signed_manifest(std::string_view envelope, std::span<const PublicKey> public_keys,
                                    std::int64_t min_seq) noexcept {
  try {
    std::vector<std::uint8_t> payload;
    ManifestResult checked = check_signed(envelope, public_keys, payload);
    if (checked.error != manifest_ok) return checked;
    return parse_manifest(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()), min_seq);
  } catch (...) {
    return internal_error();
  }
}

ManifestResult open_signed_manifest(std::string_view envelope, const std::uint8_t (&public_key)[32],
                                    std::int64_t min_seq) noexcept {
  PublicKey key;
  std::memcpy(key.data(), public_key, key.size());
  return open_signed_manifest(envelope, std::span<const PublicKey>(&key, 1), min_seq);
}

std::optional<std::vector<std::uint8_t>> unverified_envelope_payload(std::string_view envelope) {
  EnvelopeHandler read;
  std::vector<std::uint8_t> payload;
  if (!read_json_format(envelope, read) || !read.root_object() || !read.payload.is_string ||
      !base64_decode(read.payload.text, payload)) {
    return std::nullopt;
  }
  return payload;
}

ManifestResult check_envelope_signature(std::string_view envelope, std::span<const PublicKey> public_keys) noexcept {
  try {
    std::vector<std::uint8_t> payload;
    return check_signed(envelope, public_keys, payload);
  } catch (...) {
    return internal_error();
  }
}

}  // namespace quillfen::updater
