/*
 * Tests how a signed manifest envelope is opened. The envelope is a JSON object with a base64
 * "payload", a base64 64-byte Ed25519 "sig" and an optional "sigs" array of entries that pair a
 * key with a signature. The checks run in a fixed order: the size limit, the JSON shape, the
 * base64 fields, the signatures against one or more public keys, then the manifest parse and a
 * check of its seq against the given minimum. Each failure gives an error code and a detail
 * string, and a failed open yields no files. Three test keys and one payload with seq 1794484400
 * and one file are shared by the tests.
 */
#include "manifest/envelope.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "manifest/base64.h"
#include "manifest/signature.h"
#include "tests/support/test_signing.h"

namespace {

using namespace quillfen::updater;
using vup::test::envelope_from;
using vup::test::make_test_key;
using vup::test::manifest_text;
using vup::test::sign_detached;
using vup::test::signed_envelope;

// Encodes the bytes of a string, so arbitrary byte strings such as 63 's' characters can become a
// "sig".
std::string b64(std::string_view s) {
  return base64_encode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
std::string b64(const std::vector<std::uint8_t>& v) { return base64_encode(v.data(), v.size()); }

// Reads two hex digits at a time. An empty string gives an empty vector, an odd last digit is
// dropped, and std::stoi throws on digits that are not hex.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

const vup::test::TestKey key = make_test_key(7);
const vup::test::TestKey other_key = make_test_key(8);
const vup::test::TestKey third_key = make_test_key(9);
const std::string payload = manifest_text(1794484400, {{"KSLv41.exe", 3, std::string(64, 'a'), false}});

// Copies the raw 32-byte key into the PublicKey type used by the overload that takes several keys.
PublicKey public_of(const vup::test::TestKey& k) {
  PublicKey out;
  std::copy(std::begin(k.public_key), std::end(k.public_key), out.begin());
  return out;
}

// One entry of "sigs": the key named, and the signature made with `signer`.
nlohmann::json extra_entry(const vup::test::TestKey& named, const vup::test::TestKey& signer) {
  // The key is encoded from its raw 32 bytes, and the signature always covers the shared payload.
  return {{"key", base64_encode(named.public_key, 32)}, {"sig", b64(sign_detached(signer, payload))}};
}

// A JSON array of `items`, also of one item (a braced list of one json value would
// be a copy of that value with some compilers, an array with others).
nlohmann::json list(std::initializer_list<nlohmann::json> items) {
  nlohmann::json array = nlohmann::json::array();
  for (const nlohmann::json& item : items) array.push_back(item);
  return array;
}

// An envelope of the payload with the given "sig" text and "sigs" value.
std::string with_extra(const std::string& sig_text, nlohmann::json sigs) {
  // sig_text is used as given, not encoded, so malformed base64 can be passed through.
  return nlohmann::json{{"payload", b64(payload)}, {"sig", sig_text}, {"sigs", std::move(sigs)}}.dump();
}

// Known-answer cases, the first with an empty message. Each signature must verify, and flipping
// one bit of its last byte must make it fail.
TEST(Signature, Rfc8032Vectors) {
  const struct {
    const char* public_key;
    const char* message;
    const char* signature;
  } cases[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.public_key);
    const auto pk = from_hex(c.public_key);
    const auto msg = from_hex(c.message);
    auto sig = from_hex(c.signature);
    std::uint8_t public_key[32], signature[64];
    std::copy(pk.begin(), pk.end(), public_key);
    std::copy(sig.begin(), sig.end(), signature);
    EXPECT_TRUE(ed25519_signature_valid(signature, public_key, msg.data(), msg.size()));
    signature[63] ^= 0x10;
    EXPECT_FALSE(ed25519_signature_valid(signature, public_key, msg.data(), msg.size()));
  }
}

TEST(Envelope, OpensAManifestSignedByTheKey) {
  // The minimum seq 1794484334 is below the manifest's seq 1794484400, so the seq check passes.
  const ManifestResult r = open_signed_manifest(signed_envelope(key, payload), key.public_key, 1794484334);
  ASSERT_EQ(r.error, manifest_ok) << r.detail;
  EXPECT_EQ(r.manifest.seq, 1794484400);
  ASSERT_EQ(r.manifest.files.size(), 1u);
  EXPECT_EQ(r.manifest.files[0].path, "KSLv41.exe");

  // Extra keys are ignored.
  const auto sig = sign_detached(key, payload);
  // The unknown keys "v" and "x" sit beside the real fields, and a minimum of 0 lets any seq
  // through.
  const std::string extra = R"({"v":2,"payload":")" + b64(payload) + R"(","sig":")" + b64(sig) + R"(","x":[]})";
  EXPECT_EQ(open_signed_manifest(extra, key.public_key, 0).error, manifest_ok);
}

TEST(Envelope, SizeLimitIsExactlyOneMebibyte) {
  // Pad a valid envelope with trailing whitespace, which JSON allows.
  std::string envelope = signed_envelope(key, payload);
  // max_envelope_size is 1048576 bytes, the 1 MiB limit.
  envelope.append(vup::max_envelope_size - envelope.size(), ' ');
  ASSERT_EQ(envelope.size(), 1048576u);
  EXPECT_EQ(open_signed_manifest(envelope, key.public_key, 0).error, manifest_ok);

  envelope += ' ';
  const ManifestResult r = open_signed_manifest(envelope, key.public_key, 0);
  EXPECT_EQ(r.error, manifest_too_large);
  // A too-large envelope reports no detail.
  EXPECT_EQ(r.detail, "");
  // Too large is decided by the length alone: garbage of that size is not parsed.
  EXPECT_EQ(open_signed_manifest(std::string(1048577, '['), key.public_key, 0).error, manifest_too_large);
}

TEST(Envelope, RefusesMalformedEnvelopes) {
  const std::string good_payload = b64(payload);
  const std::string good_sig = b64(sign_detached(key, payload));
  const std::string url_safe = "-_-_";  // "+/+/" in the standard alphabet
  const std::string unpadded = "YWJjZA";  // "abcd" without its "=="
  std::string loose_bits = b64("ab");  // "YWI=": make the bits under "=" non-zero
  loose_bits[2] = 'J';

  // The detail names the failed step. Any JSON problem, whether an array, a trailing comma, a
  // second value, invalid UTF-8 or empty text, reports "not a JSON object". A wrong type or a
  // missing or null field reports "payload or sig missing". The payload must be non-empty strict
  // base64: no line breaks, the standard alphabet, full padding and zero bits under the padding.
  // The sig must decode to exactly 64 bytes.
  const struct {
    const char* name;
    std::string envelope;
    int error;
    const char* detail;
  } cases[] = {
      {"array", "[]", envelope_malformed, "not a JSON object"},
      {"trailing comma", R"({"payload":"","sig":"",})", envelope_malformed, "not a JSON object"},
      {"second value", envelope_from(good_payload, good_sig) + "{}", envelope_malformed, "not a JSON object"},
      {"bad utf-8", "{\"payload\":\"\xFF\",\"sig\":\"\"}", envelope_malformed, "not a JSON object"},
      {"empty", "", envelope_malformed, "not a JSON object"},
      {"payload number", R"({"payload":5,"sig":")" + good_sig + "\"}", envelope_malformed, "payload or sig missing"},
      {"sig missing", R"({"payload":")" + good_payload + "\"}", envelope_malformed, "payload or sig missing"},
      {"sig null", R"({"payload":")" + good_payload + R"(","sig":null})", envelope_malformed, "payload or sig missing"},
      {"payload empty", envelope_from("", good_sig), envelope_malformed, "payload"},
      {"payload line break", envelope_from(good_payload.substr(0, 8) + "\n" + good_payload.substr(8), good_sig),
       envelope_malformed, "payload"},
      {"payload url-safe", envelope_from(url_safe, good_sig), envelope_malformed, "payload"},
      {"payload unpadded", envelope_from(unpadded, good_sig), envelope_malformed, "payload"},
      {"payload loose bits", envelope_from(loose_bits, good_sig), envelope_malformed, "payload"},
      {"sig 63 bytes", envelope_from(good_payload, b64(std::string(63, 's'))), envelope_malformed, "sig"},
      {"sig 65 bytes", envelope_from(good_payload, b64(std::string(65, 's'))), envelope_malformed, "sig"},
      {"sig not base64", envelope_from(good_payload, "!"), envelope_malformed, "sig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManifestResult r = open_signed_manifest(c.envelope, key.public_key, 0);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_TRUE(r.manifest.files.empty());
  }
}

// One changed payload byte, one flipped signature bit or a signature from another key each give
// signature_invalid with an empty detail.
TEST(Envelope, AnyChangeBreaksTheSignature) {
  std::string changed_payload = payload;
  changed_payload[changed_payload.find("KSL")] = 'X';
  auto sig = sign_detached(key, payload);
  auto flipped_sig = sig;
  flipped_sig[10] ^= 0x01;

  const struct {
    const char* name;
    std::string envelope;
  } cases[] = {
      {"payload changed", envelope_from(b64(changed_payload), b64(sig))},
      {"signature changed", envelope_from(b64(payload), b64(flipped_sig))},
      {"other key", signed_envelope(other_key, payload)},
      {"zero signature", envelope_from(b64(payload), b64(std::string(64, '\0')))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManifestResult r = open_signed_manifest(c.envelope, key.public_key, 0);
    EXPECT_EQ(r.error, signature_invalid);
    EXPECT_EQ(r.detail, "");
    EXPECT_TRUE(r.manifest.files.empty());
  }
}

// A launcher that knows `other_key` (and, in the second column, `key` too) reads an
// envelope whose "sig" is made with `key`, through the entry of "sigs" made with its
// own key; every other entry is passed over.
TEST(Envelope, ExtraSignaturesLetAnotherKeyRead) {
  const std::string good_sig = b64(sign_detached(key, payload));
  const std::string wrong_sig = b64(sign_detached(third_key, payload));
  const nlohmann::json own = extra_entry(other_key, other_key);         // right
  const nlohmann::json forged = extra_entry(other_key, third_key);      // names the key, made with another
  const nlohmann::json stranger = extra_entry(third_key, third_key);    // another key's own
  nlohmann::json malformed_sig = own;
  malformed_sig["sig"] = b64(std::string(63, 's'));
  nlohmann::json numeric_key = own;
  numeric_key["key"] = 5;
  nlohmann::json without_sig = own;
  without_sig.erase("sig");

  // The error column is for a reader that knows only other_key. Entries for other keys, a number
  // and a string before the right entry are passed over. A malformed entry, or "sigs" given as an
  // object instead of an array, does not make the envelope malformed; it only fails to give a
  // valid signature.
  const struct {
    const char* name;
    std::string envelope;
    int error;  // for a launcher that knows only other_key
  } cases[] = {
      {"sig by key, extra by other key", with_extra(good_sig, list({own})), manifest_ok},
      {"extra alone, sig wrong", with_extra(wrong_sig, list({own})), manifest_ok},
      {"extra after other entries", with_extra(wrong_sig, list({stranger, 7, "x", own})), manifest_ok},
      {"extra made with another key", with_extra(good_sig, list({forged})), signature_invalid},
      {"no entry for the key", with_extra(good_sig, list({stranger})), signature_invalid},
      {"malformed entry sig", with_extra(good_sig, list({malformed_sig})), signature_invalid},
      {"malformed entry key", with_extra(good_sig, list({numeric_key})), signature_invalid},
      {"entry without sig", with_extra(good_sig, list({without_sig})), signature_invalid},
      {"sigs not an array", with_extra(good_sig, own), signature_invalid},
      // Only the first entry for a key counts, so a long list costs one check per key.
      {"key listed twice, first wrong", with_extra(good_sig, list({forged, own})), signature_invalid},
      {"key listed twice, first right", with_extra(good_sig, list({own, forged})), manifest_ok},
  };
  const PublicKey only_other[] = {public_of(other_key)};
  const PublicKey both[] = {public_of(other_key), public_of(key)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManifestResult r = open_signed_manifest(c.envelope, only_other, 0);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.detail, "");
    EXPECT_EQ(r.manifest.files.size(), c.error == manifest_ok ? 1u : 0u);
    // check_envelope_signature gives the same verdict as the signature step, without parsing the
    // manifest.
    EXPECT_EQ(check_envelope_signature(c.envelope, only_other).error, c.error);
    // A launcher that knows the key of a good "sig" reads the envelope, malformed
    // entries and all, as a reader that does not know "sigs" would.
    const bool sig_good = c.envelope.find(good_sig) != std::string::npos;
    EXPECT_EQ(open_signed_manifest(c.envelope, key.public_key, 0).error, sig_good ? manifest_ok : signature_invalid);
    // With both keys, either a good "sig" or a good entry is enough.
    EXPECT_EQ(open_signed_manifest(c.envelope, both, 0).error,
              sig_good || c.error == manifest_ok ? manifest_ok : signature_invalid);
  }
}

// "sig" keeps its checks even when an extra signature would verify: the earlier
// codes come first, in their order.
TEST(Envelope, ExtraSignaturesKeepTheChecksInTheirOrder) {
  const nlohmann::json extra = list({extra_entry(other_key, other_key)});
  const PublicKey only_other[] = {public_of(other_key)};
  const struct {
    const char* name;
    std::string envelope;
    int error;
    const char* detail;
  } cases[] = {
      {"sig missing", nlohmann::json{{"payload", b64(payload)}, {"sigs", extra}}.dump(), envelope_malformed,
       "payload or sig missing"},
      {"sig malformed", with_extra("!", extra), envelope_malformed, "sig"},
      {"sig 63 bytes", with_extra(b64(std::string(63, 's')), extra), envelope_malformed, "sig"},
      {"payload malformed",
       nlohmann::json{{"payload", "YWJjZA"}, {"sig", b64(sign_detached(key, payload))}, {"sigs", extra}}.dump(),
       envelope_malformed, "payload"},
      {"trailing comma", with_extra(b64(sign_detached(key, payload)), extra) + ",", envelope_malformed,
       "not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ManifestResult r = open_signed_manifest(c.envelope, only_other, 0);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.detail, c.detail);
  }
  // The manifest's own checks still follow a trusted envelope.
  const ManifestResult old = open_signed_manifest(with_extra(b64(sign_detached(third_key, payload)), extra), only_other,
                                                  1794484401);
  EXPECT_EQ(old.error, manifest_outdated);
  // And with no keys at all nothing is trusted.
  EXPECT_EQ(check_envelope_signature(signed_envelope(key, payload), {}).error, signature_invalid);
}

TEST(Envelope, SignedButNotAManifestGivesTheParseError) {
  // "[1,2]" verifies but is not a manifest object, so it gives manifest_malformed with the same
  // detail text as the envelope's own JSON check.
  EXPECT_EQ(open_signed_manifest(signed_envelope(key, "[1,2]"), key.public_key, 0).error, manifest_malformed);
  EXPECT_EQ(open_signed_manifest(signed_envelope(key, "[1,2]"), key.public_key, 0).detail, "not a JSON object");
  const ManifestResult old = open_signed_manifest(signed_envelope(key, payload), key.public_key, 1794484401);
  EXPECT_EQ(old.error, manifest_outdated);
  // The outdated detail carries the manifest's own seq as decimal text.
  EXPECT_EQ(old.detail, "1794484400");
}

}  // namespace
