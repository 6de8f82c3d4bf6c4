#include "fs/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vup {
namespace {

// The Windows forms on the Windows build's own text type, checked here natively.
TEST(PathRulesTest, LongFormsOfWindowsPaths) {
  struct Case {
    std::wstring path;
    std::wstring long_form;  // long_path_form
    bool double_backslash;
  };
  // long_path_form leaves a path that begins with two backslashes unchanged, whether it already
  // has the prefix or is a network path. It prefixes every other path, even an empty one or one
  // with a single backslash.
  const Case cases[] = {
      {L"C:\\Games\\Velmora", L"\\\\?\\C:\\Games\\Velmora", false},
      {L"C:\\", L"\\\\?\\C:\\", false},
      {L"\\\\?\\C:\\Games", L"\\\\?\\C:\\Games", true},          // prefixed already
      {L"\\\\server\\share\\Game", L"\\\\server\\share\\Game", true},  // a network path keeps its form
      {L"\\single", L"\\\\?\\\\single", false},
      {L"", L"\\\\?\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(long_path_form(c.path), c.long_form);
    EXPECT_EQ(begins_with_double_backslash(std::wstring_view(c.path)), c.double_backslash);
    // with_long_prefix prepends even to a path that is already prefixed, so taking the prefix off
    // again must give back the original path.
    EXPECT_EQ(with_long_prefix(c.path), L"\\\\?\\" + c.path);
    EXPECT_EQ(without_long_prefix(std::wstring_view(with_long_prefix(c.path))), c.path);
  }
}

TEST(PathRulesTest, WithoutLongPrefixTakesOffOnlyTheWholePrefix) {
  // Only the whole four-character prefix is removed. A path that lacks its last backslash, a
  // network path and a POSIX path come back unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\\\\?\\C:\\Games\\a.rk", "C:\\Games\\a.rk"},
      {"C:\\Games\\a.rk", "C:\\Games\\a.rk"},
      {"\\\\?C:\\a", "\\\\?C:\\a"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"/srv/game/a.rk", "/srv/game/a.rk"},
      {"\\\\?\\", ""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(without_long_prefix(path), expected);
  }
}

TEST(PathRulesTest, ChildPathJoinsWithThePlatformSeparator) {
  const PathString folder = VUP_PATH("base");
  EXPECT_EQ(child_path(folder, "Velmora"), PathString(VUP_PATH("base")) + path_separator + VUP_PATH("Velmora"));
  EXPECT_EQ(join_path(folder, VUP_PATH("a b.exe")), PathString(VUP_PATH("base")) + path_separator + VUP_PATH("a b.exe"));
  // An empty folder still gets the separator, so the result begins with it.
  EXPECT_EQ(child_path(PathString(), "x"), PathString(1, path_separator) + VUP_PATH("x"));
}

}  // namespace
}  // namespace vup
