// Any bytes as a program file searched for the launcher's trust block, and as a
// block: never a crash, and what is taken is what the block format allows and
// reads back the same once written again.
#include <cstdint>
#include <string>
#include <string_view>

#include "manifest/base64.h"
#include "manifest/launcher_trust.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void check_trust(const vup::LauncherTrust& trust) {
  FUZZ_CHECK(!trust.update_url.empty());
  FUZZ_CHECK(!trust.version.empty() && trust.version.size() <= vup::max_trust_version_size);
  FUZZ_CHECK(trust.public_keys.size() <= vup::max_trust_keys);
  for (const std::string& key : trust.public_keys) {
    std::uint8_t decoded[32];
    FUZZ_CHECK(quillfen::updater::decode_builtin_key(key, decoded));
  }
  // Up to two keys, the builder writes the same again.
  if (trust.public_keys.size() <= 2) {
    const vup::TrustBlockBytes again = vup::make_trust_block(
        trust.update_url, trust.public_keys.empty() ? "" : trust.public_keys[0],
        trust.public_keys.size() < 2 ? "" : trust.public_keys[1], trust.version);
    if (again.fits) {
      const auto reread = vup::parse_trust_block(
          std::string_view(reinterpret_cast<const char*>(again.bytes), sizeof again.bytes));
      FUZZ_CHECK(reread && reread->update_url == trust.update_url && reread->public_keys == trust.public_keys &&
                 reread->version == trust.version);
    }
  }
}

// `body` framed as a real block, with its length and checksum, so that the
// fuzzer's bytes reach the reading of the lines past the checksum.
std::string framed(std::string_view body) {
  std::string bytes(reinterpret_cast<const char*>(vup::trust_block_marker), sizeof vup::trust_block_marker);
  bytes += static_cast<char>(vup::trust_block_format);
  bytes += static_cast<char>(body.size() & 0xFF);
  bytes += static_cast<char>((body.size() >> 8) & 0xFF);
  bytes += body;
  const std::uint32_t crc = vup::trust_crc32(reinterpret_cast<const unsigned char*>(bytes.data()) + 16, 3 + body.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(crc >> (8 * i));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto trust = vup::parse_trust_block(bytes)) check_trust(*trust);
  if (size <= vup::max_trust_body_size) {
    if (const auto trust = vup::parse_trust_block(framed(bytes))) check_trust(*trust);
  }
  const vup::FoundTrust found = vup::find_launcher_trust(bytes);
  if (found.result == vup::TrustSearch::found) check_trust(found.trust);
  return 0;
}
