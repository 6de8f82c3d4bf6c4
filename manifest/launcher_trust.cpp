/*
 * Reads a launcher's trust block out of a file's raw bytes and judges whether that trust could
 * ever accept a release. find_launcher_trust looks for every occurrence of the marker and hands
 * the bytes from each one to parse_trust_block. parse_trust_block checks the header, length and
 * CRC before it reads the body's name=value lines. Hits that fail are skipped, and the first good
 * block is kept unless a later good one differs. development_build_problem works on a parsed
 * LauncherTrust, using host_of and reserved_host to spot placeholder addresses.
 */
#include "manifest/launcher_trust.h"

#include <algorithm>
#include <cstring>

#include "manifest/base64.h"

namespace vup {
namespace {

const unsigned char* as_bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool printable(std::string_view text) {
  // Only bytes 0x20 to 0x7E pass, so a tab, a carriage return or any byte above 0x7E makes the
  // whole line fail.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool same_trust(const LauncherTrust& a, const LauncherTrust& b) {
  // The key vectors compare in order, so two blocks listing the same keys in a different order
  // count as different.
  return a.update_url == b.update_url && a.public_keys == b.public_keys && a.version == b.version;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The host of an address "scheme://host[:port]/...", lower-cased.
std::string host_of(std::string_view url) {
  const std::size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of(":/"));
  std::string host(rest);
  for (char& c : host) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return host;
}

bool reserved_host(std::string_view host) {
  for (const std::string_view name : {"invalid", "example", "example.com", "example.net", "example.org"}) {
    // Matches a name itself or any subdomain of it. The leading dot keeps "myexample.com" from
    // matching, while "cdn.example.org" does match.
    if (host == name || ends_with(host, "." + std::string(name))) return true;
  }
  return false;
}

}  // namespace

std::string development_build_problem(const LauncherTrust& trust) {
  // This check comes first, so a keyless build with a placeholder address reports only the missing
  // key.
  if (trust.public_keys.empty()) return "it carries no public key, so it refuses every release";
  if (reserved_host(host_of(trust.update_url))) {
    return "its update address " + trust.update_url + " is a placeholder, which no release can be served from";
  }
  return "";
}

std::optional<LauncherTrust> parse_trust_block(std::string_view bytes) {
  // Even an empty body needs the full header plus the 4-byte checksum.
  if (bytes.size() < trust_header_size + 4) return std::nullopt;
  if (std::memcmp(bytes.data(), trust_block_marker, sizeof trust_block_marker) != 0) return std::nullopt;
  const unsigned char* header = as_bytes(bytes) + sizeof trust_block_marker;
  if (header[0] != trust_block_format) return std::nullopt;
  // The length is 16-bit little-endian: the bytes 0x10, 0x02 give 528.
  const std::size_t length = header[1] | static_cast<std::size_t>(header[2]) << 8;
  // The cap keeps the block within trust_block_size, and the second test makes sure the body and
  // its CRC are actually present in `bytes`.
  if (length > max_trust_body_size || bytes.size() < trust_header_size + length + 4) return std::nullopt;
  const unsigned char* stored = header + 3 + length;
  const std::uint32_t crc = stored[0] | static_cast<std::uint32_t>(stored[1]) << 8 |
                            static_cast<std::uint32_t>(stored[2]) << 16 | static_cast<std::uint32_t>(stored[3]) << 24;
  // The CRC covers the format byte, the two length bytes and the body, but not the marker,
  // matching what make_trust_block sums.
  if (trust_crc32(header, 3 + length) != crc) return std::nullopt;

  std::string_view body = bytes.substr(trust_header_size, length);
  LauncherTrust trust;
  bool have_url = false;
  bool have_version = false;
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    // A final line without '\n' rejects the whole block.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = body.substr(0, end);
    body.remove_prefix(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !printable(line)) return std::nullopt;
    const std::string_view name = line.substr(0, equals);
    // The line is split at the first '=', so a value may itself contain '='.
    const std::string_view value = line.substr(equals + 1);
    if (name == "url") {
      if (have_url || value.empty()) return std::nullopt;
      trust.update_url = value;
      have_url = true;
    } else if (name == "version") {
      if (have_version || value.empty() || value.size() > max_trust_version_size) return std::nullopt;
      trust.version = value;
      have_version = true;
    } else if (name == "key") {
      std::uint8_t decoded[32];
      if (!quillfen::updater::decode_builtin_key(value, decoded)) return std::nullopt;
      // A repeated key is dropped before the count check, so repeats never reach max_trust_keys.
      if (std::find(trust.public_keys.begin(), trust.public_keys.end(), value) != trust.public_keys.end()) continue;
      if (trust.public_keys.size() == max_trust_keys) return std::nullopt;
      trust.public_keys.emplace_back(value);
    }
  }
  // Keys are optional here; an empty key list is caught by development_build_problem instead.
  if (!have_url || !have_version) return std::nullopt;
  return trust;
}

FoundTrust find_launcher_trust(std::string_view file) {
  FoundTrust found;
  const std::string_view marker(reinterpret_cast<const char*>(trust_block_marker), sizeof trust_block_marker);
  // Searching again from at + 1 also finds overlapping markers, and each hit is parsed using the
  // rest of the file.
  for (std::size_t at = file.find(marker); at != std::string_view::npos; at = file.find(marker, at + 1)) {
    std::optional<LauncherTrust> trust = parse_trust_block(file.substr(at));
    if (!trust) continue;  // the marker by chance, or in a reader's own constants
    if (found.result == TrustSearch::none) {
      found.result = TrustSearch::found;
      found.trust = std::move(*trust);
    } else if (!same_trust(found.trust, *trust)) {
      found.result = TrustSearch::conflicting;
      // On a conflict the kept trust is cleared and the search stops.
      found.trust = LauncherTrust{};
      return found;
    }
  }
  return found;
}

}  // namespace vup
