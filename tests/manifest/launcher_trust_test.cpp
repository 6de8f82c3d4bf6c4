// The launcher's trust block: what the builder writes reads back, and only a
// whole block with its checksum is taken for one, wherever the marker turns up.
#include "manifest/launcher_trust.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using vup::LauncherTrust;
using vup::TrustSearch;

// Two well-formed base64 key strings; the tests only compare them as text.
constexpr char key_a[] = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
constexpr char key_b[] = "Gb9ECWmEzf6FQbrBZ9w7lshQhqowtr+X0F2rpmg42jY=";

// Builds a block through the library and returns its whole fixed-size byte array; fits must be
// set, so every input here stays within the block's room.
std::string block(std::string_view url, std::string_view key, std::string_view next, std::string_view version) {
  const vup::TrustBlockBytes made = vup::make_trust_block(url, key, next, version);
  EXPECT_TRUE(made.fits);
  return std::string(reinterpret_cast<const char*>(made.bytes), sizeof made.bytes);
}

// The 16-byte marker that opens every block, as a string so it can be joined to other bytes.
std::string marker() { return std::string(reinterpret_cast<const char*>(vup::trust_block_marker), 16); }

// A body of its own, framed and checksummed as the builder does.
std::string framed(const std::string& body) {
  // Layout: 16 marker bytes, a format byte of 1, the body length as two bytes low first, the body,
  // then four checksum bytes low first. For a 26-byte body the length bytes are 26 and 0, and the
  // checksum covers bytes 16 through 44.
  std::string bytes = marker() + static_cast<char>(1) + static_cast<char>(body.size() & 0xFF) +
                      static_cast<char>(body.size() >> 8) + body;
  // The checksum starts after the marker, so it covers the format byte, both length bytes and the
  // body, but not the marker itself.
  const std::uint32_t crc =
      vup::trust_crc32(reinterpret_cast<const unsigned char*>(bytes.data()) + 16, 3 + body.size());
  // Appends the 32-bit checksum least significant byte first; the char conversion keeps only the
  // low 8 bits of each shift.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(crc >> (8 * i));
  return bytes;
}

TEST(LauncherTrust, WhatTheBuilderWritesReadsBack) {
  const struct {
    const char* name;
    const char* key;
    const char* next;
    std::vector<std::string> keys;
  } cases[] = {
      {"no key (a development build)", "", "", {}},
      {"one key", key_a, "", {key_a}},
      {"two keys", key_a, key_b, {key_a, key_b}},
      {"the next key the same as the first", key_a, key_a, {key_a}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty key is left out, and a next key equal to the first is listed once, as each expected
    // key vector shows.
    const auto trust = vup::parse_trust_block(block("https://updates.example.org/velmora/", c.key, c.next, "1.2.3"));
    ASSERT_TRUE(trust);
    EXPECT_EQ(trust->update_url, "https://updates.example.org/velmora/");
    EXPECT_EQ(trust->public_keys, c.keys);
    EXPECT_EQ(trust->version, "1.2.3");
  }
  // A 1000-character URL cannot fit in the block, so make_trust_block reports fits as false.
  EXPECT_FALSE(vup::make_trust_block(std::string(1000, 'u'), key_a, "", "1.1").fits);
}

TEST(LauncherTrust, OnlyAWholeWellFormedBlockIsTaken) {
  const std::string good = block("https://h/", key_a, "", "1.1");
  ASSERT_TRUE(vup::parse_trust_block(good));
  std::string flipped_body = good;
  // The body starts at offset 19, after the marker, the format byte and the two length bytes, so
  // offset 22 is a body byte; one flipped bit there must fail the checksum.
  flipped_body[22] ^= 1;
  std::string flipped_crc = good;
  // Reads the body length low byte first from offsets 17 and 18, so 19 + body is the offset of the
  // first checksum byte.
  const std::size_t body = static_cast<unsigned char>(good[17]) | static_cast<unsigned char>(good[18]) << 8;
  flipped_crc[19 + body] ^= 0x80;
  std::string other_format = good;
  // Offset 16 is the format byte, which is 1 in every block the builder writes.
  other_format[16] = 2;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a changed body byte", flipped_body},
      {"a changed checksum byte", flipped_crc},
      {"another format", other_format},
      {"cut short inside the body", good.substr(0, 30)},
      {"the marker alone", marker()},
      {"a length beyond the end", framed("url=https://h/\nversion=1.1\n").substr(0, 40)},
      {"no url", framed("key=" + std::string(key_a) + "\nversion=1.1\n")},
      {"no version", framed("url=https://h/\n")},
      {"the url twice", framed("url=https://h/\nurl=https://i/\nversion=1.1\n")},
      {"a malformed key", framed("url=https://h/\nkey=abc=\nversion=1.1\n")},
      {"a last line without its end", framed("url=https://h/\nversion=1.1")},
      {"a control character", framed("url=https://h/\t\nversion=1.1\n")},
      {"a line without \"=\"", framed("url=https://h/\nversion=1.1\nhello\n")},
  };
  // parse_trust_block must give an empty result for each case. The framed cases carry a correct
  // checksum, so only their body breaks a rule.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(vup::parse_trust_block(c.bytes));
  }
  // Lines a later format adds are passed over.
  const auto later = vup::parse_trust_block(framed("url=https://h/\nmirror=https://m/\nversion=1.1\n"));
  ASSERT_TRUE(later);
  // The unknown mirror line is skipped, and the known fields around it are still read.
  EXPECT_EQ(later->update_url, "https://h/");
}

TEST(LauncherTrust, TheSearchTakesOnlyRealBlocks) {
  const std::string real = block("https://h/", key_a, "", "1.1");
  const std::string other = block("https://h/", key_b, "", "1.1");
  // A reader's own copy of the marker, followed by whatever its code holds.
  const std::string readers_marker = marker() + std::string("\x01\x10\x00url=https://x/\n", 18) + "junk";
  const struct {
    const char* name;
    std::string file;
    TrustSearch result;
    const char* key;
  } cases[] = {
      {"no marker", "MZ\x90 a program", TrustSearch::none, ""},
      {"only a reader's marker", "MZ" + readers_marker + "more code", TrustSearch::none, ""},
      {"a reader's marker, then the block", "MZ" + readers_marker + real + "tail", TrustSearch::found, key_a},
      {"a marker that overlaps the block's", "MZ" + marker().substr(0, 9) + real, TrustSearch::found, key_a},
      {"the same block twice", "MZ" + real + "x" + real, TrustSearch::found, key_a},
      {"two blocks that differ", "MZ" + real + other, TrustSearch::conflicting, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // find_launcher_trust scans the whole file. Copies of one block count as one, two blocks with
    // different contents give conflicting, and a partial marker just before the real one must not
    // hide it.
    const vup::FoundTrust found = vup::find_launcher_trust(c.file);
    EXPECT_EQ(found.result, c.result);
    if (c.result == TrustSearch::found) {
      EXPECT_EQ(found.trust.public_keys, std::vector<std::string>{c.key});
    }
  }
}

TEST(LauncherTrust, ADevelopmentBuildIsToldApart) {
  const struct {
    const char* url;
    std::vector<std::string> keys;
    bool development;
  } cases[] = {
      {"https://updates.velmora-game.com/live/", {key_a}, false},
      {"https://127.0.0.1:8443/t1/", {key_a}, false},
      {"https://updates.velmora-game.com/live/", {}, true},
      {"https://updates.invalid/", {key_a}, true},
      {"https://cdn.UPDATES.Invalid:443/game/", {key_a}, true},
      {"https://updates.example.com/game/", {key_a}, true},
      {"https://invalid-host.com/", {key_a}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A non-empty problem text marks a development build: no key, or a host such as
    // updates.invalid or updates.example.com, matched without regard to case or port. A loopback
    // address, or a host that merely begins with invalid, is not one.
    EXPECT_EQ(!vup::development_build_problem(LauncherTrust{c.url, c.keys, "1.1"}).empty(), c.development);
  }
}

}  // namespace
