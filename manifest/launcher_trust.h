// What a launcher trusts (its update address, its public keys, its version),
// carried in its own file as a marked block, so that the publisher and a running
// launcher can read it from the file's bytes without running the program.
//
// The block, as built into the launcher's read-only data (trust_block_size bytes,
// the rest zero):
//   16 bytes  trust_block_marker
//    1 byte   format, 1
//    2 bytes  body length, little-endian, at most max_trust_body_size
//    N bytes  body: lines "url=...", "key=..." (none or more), "version=...", each
//             ending with "\n"; printable ASCII
//    4 bytes  CRC-32 (IEEE) of the format, length and body bytes, little-endian
// The marker also sits in every program that reads blocks (it is what they look
// for); the length and the checksum make sure that only a real block is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vup {

inline constexpr unsigned char trust_block_marker[16] = {0xB7, 'V', 'e', 'l', 'm', 'o', 'r', 'a',
                                                         'T', 'r', 'u', 's', 't', 0x1A, 0x00, 0xE5};
inline constexpr std::size_t trust_block_size = 1024;
inline constexpr std::size_t trust_header_size = sizeof trust_block_marker + 3;
inline constexpr std::size_t max_trust_body_size = trust_block_size - trust_header_size - 4;
inline constexpr std::uint8_t trust_block_format = 1;
inline constexpr std::size_t max_trust_keys = 8;
inline constexpr std::size_t max_trust_version_size = 32;

struct LauncherTrust {
  std::string update_url;
  std::vector<std::string> public_keys;  // 44 characters of Base64 each, no two alike
  std::string version;
};

// Reads the block that starts at `bytes` (with its marker). Nothing when the
// bytes are not a whole, well-formed block with a matching checksum: the URL and
// the version given once, at most max_trust_keys keys that each decode to 32
// bytes. Lines with other names are passed over, for later formats' additions.
[[nodiscard]] std::optional<LauncherTrust> parse_trust_block(std::string_view bytes);

enum class TrustSearch { found, none, conflicting };

struct FoundTrust {
  TrustSearch result = TrustSearch::none;
  LauncherTrust trust;  // when found
};

// Looks through a program's bytes for its block: found when every real block in
// them says the same, none when there is none, conflicting when two say different
// things (a file that is not one launcher).
[[nodiscard]] FoundTrust find_launcher_trust(std::string_view file);

// Why a launcher carrying `trust` is a development build that could never update
// again, as the end of a sentence ("it carries no public key"), or "" when it is
// not one: it has a key, and its address is no placeholder (a host under a name
// reserved for examples or for never resolving).
[[nodiscard]] std::string development_build_problem(const LauncherTrust& trust);

// The CRC-32 the block's checksum uses (reflected, polynomial 0xEDB88320).
constexpr std::uint32_t trust_crc32(const unsigned char* bytes, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

struct TrustBlockBytes {
  unsigned char bytes[trust_block_size] = {};
  bool fits = false;  // the body fitted; otherwise the bytes are no block
};

// The block for a launcher built with these settings; an empty key is left out.
// Usable at compile time, so the block lies in the program as constant data.
constexpr TrustBlockBytes make_trust_block(std::string_view url, std::string_view key, std::string_view next_key,
                                           std::string_view version) {
  TrustBlockBytes block;
  std::size_t at = trust_header_size;
  const auto line = [&](std::string_view name, std::string_view value) {
    if (at + name.size() + value.size() + 2 > trust_header_size + max_trust_body_size) return false;
    for (char c : name) block.bytes[at++] = static_cast<unsigned char>(c);
    block.bytes[at++] = '=';
    for (char c : value) block.bytes[at++] = static_cast<unsigned char>(c);
    block.bytes[at++] = '\n';
    return true;
  };
  bool fits = line("url", url);
  if (fits && !key.empty()) fits = line("key", key);
  if (fits && !next_key.empty() && next_key != key) fits = line("key", next_key);
  fits = fits && line("version", version);
  if (!fits) return TrustBlockBytes{};
  for (std::size_t i = 0; i < sizeof trust_block_marker; ++i) block.bytes[i] = trust_block_marker[i];
  const std::size_t body = at - trust_header_size;
  block.bytes[16] = trust_block_format;
  block.bytes[17] = static_cast<unsigned char>(body & 0xFF);
  block.bytes[18] = static_cast<unsigned char>(body >> 8);
  const std::uint32_t crc = trust_crc32(block.bytes + 16, 3 + body);
  for (int i = 0; i < 4; ++i) block.bytes[at++] = static_cast<unsigned char>(crc >> (8 * i));
  block.fits = true;
  return block;
}

}  // namespace vup
