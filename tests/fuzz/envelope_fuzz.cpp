// Any bytes as an envelope, checked by a launcher that knows one test key and by one
// that knows two: never a crash, the same verdict as the reference, and an accepted
// manifest has the same guarantees as one from the parse alone. The seeds carry
// extra signatures ("sigs") made with the second key, beside a wrong "sig".
#include <array>
#include <cstdint>
#include <string_view>

#include "base/constants.h"
#include "manifest/envelope.h"
#include "tests/fuzz/manifest_invariants.h"
#include "tests/fuzz/reference_formats.h"
#include "tests/support/test_signing.h"

namespace {

quillfen::updater::PublicKey public_of(const vup::test::TestKey& key) {
  quillfen::updater::PublicKey out;
  std::copy(std::begin(key.public_key), std::end(key.public_key), out.begin());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vup::test::TestKey key = vup::test::make_test_key(7);
  static const vup::test::TestKey next_key = vup::test::make_test_key(8);
  static const std::array<quillfen::updater::PublicKey, 2> both = {public_of(key), public_of(next_key)};
  const std::string_view envelope(reinterpret_cast<const char*>(data), size);
  const std::int64_t min_seq = 1794484334;

  const auto result = quillfen::updater::open_signed_manifest(envelope, key.public_key, min_seq);
  check_manifest_result(result, min_seq);
  FUZZ_CHECK(same_result(result, reference::open_signed_manifest(envelope, {&key.public_key}, min_seq)));
  if (size > vup::max_envelope_size) FUZZ_CHECK(result.error == quillfen::updater::manifest_too_large);

  const auto either = quillfen::updater::open_signed_manifest(envelope, both, min_seq);
  check_manifest_result(either, min_seq);
  FUZZ_CHECK(same_result(either, reference::open_signed_manifest(envelope, {&key.public_key, &next_key.public_key}, min_seq)));
  // A second key only ever adds trust.
  if (result.error == quillfen::updater::manifest_ok) FUZZ_CHECK(either.error == quillfen::updater::manifest_ok);
  const auto checked = quillfen::updater::check_envelope_signature(envelope, both);
  FUZZ_CHECK(checked.error == either.error || (checked.error == quillfen::updater::manifest_ok && either.error > 3));
  return 0;
}
