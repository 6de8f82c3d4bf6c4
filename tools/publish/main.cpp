// velmora-publish: turns a game folder into a signed update tree.
#include <cstdio>
#include <string>

#include "build_config.h"
#include "fs/file_primitives.h"
#include "tools/common/command_line.h"
#include "tools/common/dll_search.h"
#include "tools/publish/publish.h"

namespace vup::publish {

// Prefixes the tool name, writes to standard error and returns code, so a caller can return
// complain(...) in one step; the commands use 2 for bad arguments and 1 for failures.
int complain(int code, const std::string& message) {
  std::fprintf(stderr, "velmora-publish: %s\n", message.c_str());
  return code;
}

bool is_help(const PathString& arg) { return arg == VUP_PATH("--help") || arg == VUP_PATH("-h"); }

int show_help(const char* text) {
  std::fputs(text, stdout);
  return 0;
}

// counted(1, "file") is "1 file", counted(3, "file") is "3 files"; zero also takes the plural.
std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace vup::publish

namespace {

constexpr char usage[] =
    "usage: velmora-publish keygen --secret-key FILE\n"
    "       velmora-publish public-key --secret-key FILE\n"
    "       velmora-publish build --game DIR --out DIR --secret-key FILE [--launcher FILE] [--seq N]\n"
    "                             [--created TEXT] [--keep-local PATH]...\n"
    "       velmora-publish verify --out DIR --public-key KEY\n"
    "       velmora-publish COMMAND --help   (what COMMAND does and what its options mean)\n"
    "       velmora-publish --version\n";

constexpr char overview[] =
    "velmora-publish makes the signed update tree that the launcher and velmora-update\n"
    "download: \"manifest.json\", the list of the game's files signed with the release's\n"
    "secret key, and \"files/<sha256>\" for each file. Upload the tree to any static\n"
    "HTTPS host, at the address built into the launcher.\n"
    "\n"
    "  keygen      make the release's key pair: the secret key file, and the public key\n"
    "              on standard output, to build into the programs\n"
    "  public-key  print the public key of a secret key file again\n"
    "  build       sign a game folder into the tree (a new release)\n"
    "  verify      check a tree against the public key, as a player's updater would\n"
    "\n";

struct Command {
  const vup::PathChar* name;
  int (*run)(const std::vector<vup::PathString>&);
};

// main compares the first argument with each name in turn and runs the first match with the
// remaining arguments.
constexpr Command commands[] = {
    {VUP_PATH("keygen"), vup::publish::keygen},
    {VUP_PATH("public-key"), vup::publish::public_key},
    {VUP_PATH("build"), vup::publish::build},
    {VUP_PATH("verify"), vup::publish::verify},
};

}  // namespace

int main(int argc, char** argv) {
  vup::tools::restrict_dll_search();
  const auto args = vup::tools::command_line_arguments(argc, argv);
  // No command at all is a usage error: usage goes to standard error and the exit code is 2.
  if (args.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  // rest is every argument after the command name; commands never see their own name.
  std::vector<vup::PathString> rest(args.begin() + 1, args.end());
  vup::PathString name = args[0];
  if (name == VUP_PATH("--version")) {
    std::printf("velmora-publish %s\n", vup::build_config::version);
    return 0;
  }
  // Bare "help" or "--help" prints the overview and usage to standard output with exit code 0,
  // unlike the empty command line.
  if (vup::publish::is_help(name) || name == VUP_PATH("help")) {
    if (rest.empty()) {
      std::fputs(overview, stdout);
      std::fputs(usage, stdout);
      return 0;
    }
    // "help build" is "build --help".
    name = rest[0];
    // Words after "help COMMAND" are dropped, so the command sees only --help.
    rest = {VUP_PATH("--help")};
  }
  for (const Command& command : commands) {
    if (name == command.name) return command.run(rest);
  }
  // An unrecognised name exits with 2, the same code as a missing command.
  std::fprintf(stderr, "velmora-publish: unknown command %s\n", vup::narrow_ascii(name).c_str());
  std::fputs(usage, stderr);
  return 2;
}
