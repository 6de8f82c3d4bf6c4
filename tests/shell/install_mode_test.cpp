// Which command lines start the program as an installed copy.
#include "shell/install_mode.h"

#include <gtest/gtest.h>

namespace vup {
namespace {

// Each case pairs an argument vector, with the program's name first, and the expected answer. Only
// the lowercase "--install" as the single argument after the name counts. A change of case, a
// character too many or too few, an extra argument, another position, no name or an empty vector
// all give false.
TEST(InstallMode, ExactlyTheOneArgumentInstall) {
  struct Case {
    const char* name;
    std::vector<PathString> arguments;
    bool install;
  };
  const Case cases[] = {
      {"the one argument", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("--install")}, true},
      {"in capitals", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("--INSTALL")}, false},
      {"one letter in capitals", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("--Install")}, false},
      {"a character appended", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("--installx")}, false},
      {"a character short", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("--instal")}, false},
      {"a second argument", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("--install"), VUP_PATH("--install")}, false},
      {"second of two", {VUP_PATH("VelmoraUpdater.exe"), VUP_PATH("x"), VUP_PATH("--install")}, false},
      {"no argument", {VUP_PATH("VelmoraUpdater.exe")}, false},
      {"not even the program", {}, false},
      {"as the program's name", {VUP_PATH("--install")}, false},
  };
  // SCOPED_TRACE adds the case's name to any failure in the loop, so a failed expectation points
  // to its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_install_command_line(c.arguments), c.install);
  }
}

}  // namespace
}  // namespace vup
