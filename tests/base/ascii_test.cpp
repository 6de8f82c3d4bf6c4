/*
 * Checks that the case-insensitive helpers fold only the ASCII letters A to Z, for narrow and wide
 * characters, and that the equality and suffix tests built on them compare every other byte, UTF-8
 * bytes included, exactly.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace vup {
namespace {

TEST(AsciiTest, OnlyTheAsciiLettersFold) {
  EXPECT_EQ(ascii_lower('A'), 'a');
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('@'), '@');  // just before 'A'
  EXPECT_EQ(ascii_lower('['), '[');  // just after 'Z'
  EXPECT_EQ(ascii_lower('a'), 'a');
  EXPECT_EQ(ascii_lower('\xC3'), '\xC3');  // a UTF-8 lead byte stays
  EXPECT_EQ(ascii_lower(L'Q'), L'q');
  EXPECT_EQ(ascii_lower(L'\u00C4'), L'\u00C4');  // no folding beyond ASCII
}

TEST(AsciiTest, ComparisonsIgnoreOnlyAsciiCase) {
  struct Case {
    std::string_view a, b;
    bool equal, a_ends_with_b;
  };
  // The rows cover a suffix longer than the text, a trailing space that breaks a suffix, and an
  // empty b, which every a ends with.
  const Case cases[] = {
      {"KSLv41.EXE", "kslv41.exe", true, true},
      {"\xC3\x84.rk", "\xC3\xA4.rk", false, false},  // "Ä" and "ä" differ
      {"World.RK", ".rk", false, true},
      {"rk", ".rk", false, false},
      {"a.dll ", ".dll", false, false},
      {"", "", true, true},
      {"Data", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal);
    EXPECT_EQ(ends_with_ignoring_ascii_case(c.a, c.b), c.a_ends_with_b);
  }
}

}  // namespace
}  // namespace vup
