/*
 * Checks that write_signed_envelope turns a payload and one or more signing keys into an envelope
 * that open_signed_manifest accepts for each key, and that unverified_envelope_payload returns the
 * payload without checking any signature. A manifest payload and four test keys are built once at
 * namespace scope and shared by every test. Three of the keys sign and one signs nothing.
 * open_with fixes the third argument, so each result depends only on the envelope and the key.
 */
#include "manifest/envelope_writer.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "manifest/base64.h"
#include "manifest/envelope.h"
#include "tests/support/test_signing.h"

namespace {

using namespace quillfen::updater;
using vup::test::make_test_key;
using vup::test::manifest_text;

const std::string payload = manifest_text(1794484400, {{"Game/KSLv41.exe", 3, std::string(64, 'a'), false}});

// Copies both halves of the test key made from seed_byte into the library's SigningKey. So seed 7
// here and make_test_key(7) in the first test describe the same pair.
SigningKey signing_key(std::uint8_t seed_byte) {
  const vup::test::TestKey made = make_test_key(seed_byte);
  SigningKey key;
  std::memcpy(key.public_key, made.public_key, sizeof key.public_key);
  std::memcpy(key.secret_key, made.secret_key, sizeof key.secret_key);
  return key;
}

// Order matters: the first key makes the main signature, and keys[1] and keys[2] are listed in
// "sigs", as the second test checks.
const std::vector<SigningKey> keys = {signing_key(7), signing_key(8), signing_key(9)};
const SigningKey stranger = signing_key(10);

ManifestResult open_with(const std::string& envelope, const SigningKey& key) {
  return open_signed_manifest(envelope, key.public_key, 1794484334);
}

TEST(EnvelopeWriter, OneKeyWritesThePlainEnvelope) {
  // A span of one element takes the single-key path, whose output must equal the support helper's
  // envelope exactly.
  const std::string envelope = write_signed_envelope(payload, std::span(keys.data(), 1));
  // The form every launcher reads, byte for byte, with no "sigs".
  EXPECT_EQ(envelope, vup::test::signed_envelope(make_test_key(7), payload));

  const ManifestResult opened = open_with(envelope, keys[0]);
  ASSERT_EQ(opened.error, manifest_ok) << opened.detail;
  EXPECT_EQ(opened.manifest.seq, 1794484400);
  ASSERT_EQ(opened.manifest.files.size(), 1u);
  EXPECT_EQ(opened.manifest.files[0].path, "Game/KSLv41.exe");
  // A one-key envelope holds only the first key's signature, so the second key cannot open it.
  EXPECT_EQ(open_with(envelope, keys[1]).error, signature_invalid);
}

TEST(EnvelopeWriter, SeveralKeysAreEachReadAlone) {
  const std::string envelope = write_signed_envelope(payload, keys);
  for (const SigningKey& key : keys) {
    SCOPED_TRACE(base64_encode(key.public_key, 32));
    const ManifestResult opened = open_with(envelope, key);
    ASSERT_EQ(opened.error, manifest_ok) << opened.detail;
    EXPECT_EQ(opened.manifest.seq, 1794484400);
  }
  // stranger signed nothing here, so no signature in the envelope matches its public key.
  EXPECT_EQ(open_with(envelope, stranger).error, signature_invalid);

  // The first key signs "sig"; the others are named in order in "sigs".
  nlohmann::json parsed = nlohmann::json::parse(envelope);
  ASSERT_EQ(parsed["sigs"].size(), 2u);
  EXPECT_EQ(parsed["sigs"][0]["key"], base64_encode(keys[1].public_key, 32));
  EXPECT_EQ(parsed["sigs"][1]["key"], base64_encode(keys[2].public_key, 32));
  // With "sigs" removed only the main signature remains: the first key still opens the envelope
  // and the second no longer does, so the extra signatures live only in "sigs".
  parsed.erase("sigs");
  EXPECT_EQ(open_with(parsed.dump(), keys[0]).error, manifest_ok);
  EXPECT_EQ(open_with(parsed.dump(), keys[1]).error, signature_invalid);
}

TEST(EnvelopeWriter, UnverifiedPayloadReadsAnyWellFormedEnvelope) {
  const std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  // Signed by a key no reader knows, or not signed at all: the payload is still read.
  EXPECT_EQ(unverified_envelope_payload(write_signed_envelope(payload, std::span(&stranger, 1))), bytes);
  // The base64 text is made from the same bytes, so the payload must come back unchanged even with
  // no signature field at all.
  EXPECT_EQ(unverified_envelope_payload(R"({"payload":")" + base64_encode(bytes.data(), bytes.size()) + "\"}"), bytes);

  // Each must give nullopt: text that is not JSON, JSON that is not an object, an object without a
  // string payload, an empty payload, a payload the decoder refuses, and a valid object followed
  // by more text.
  const char* const refused[] = {
      "not json", "[]", "{}", R"({"payload":1})", R"({"payload":""})", R"({"payload":"-_-_"})",
      R"({"payload":"YWJj"} trailing)",
  };
  for (const char* envelope : refused) {
    SCOPED_TRACE(envelope);
    EXPECT_EQ(unverified_envelope_payload(envelope), std::nullopt);
  }
}

}  // namespace
