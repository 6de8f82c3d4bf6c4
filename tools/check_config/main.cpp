// velmora-check-config: whether an update address and public keys would be accepted
// by the programs they are built into, by the same rules those programs apply when
// they run. Never shipped.
//   velmora-check-config URL KEY [NEXT_KEY]
//                                  each problem on a line of stderr; exit 0 when all pass
//   velmora-check-config --url URL | --key KEY | --next-key NEXT_KEY KEY
//                                  the verdict as a word on stdout ("accepted", "refused";
//                                  for a key "missing", "secret", "malformed"), the sentence
//                                  on stderr; exit 0 when accepted. The configure step asks
//                                  this, once per setting, of a copy built for the host.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/check_config/release_settings.h"

namespace {

int say(const char* verdict, const std::string& problem) {
  std::printf("%s\n", verdict);
  if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
  return problem.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--url") {
    const std::string problem = vup::tools::update_url_problem(argv[2]);
    return say(problem.empty() ? "accepted" : "refused", problem);
  }
  if (argc == 3 && std::string_view(argv[1]) == "--key") {
    const vup::tools::KeyVerdict verdict = vup::tools::check_public_key(argv[2]);
    return say(vup::tools::verdict_word(verdict), vup::tools::key_problem(verdict));
  }
  if (argc == 4 && std::string_view(argv[1]) == "--next-key") {
    const std::string_view next_key = argv[2];
    const std::string problem = vup::tools::next_public_key_problem(next_key, argv[3]);
    if (problem.empty()) return say("accepted", problem);
    const vup::tools::KeyVerdict verdict = vup::tools::check_public_key(next_key);
    return say(verdict == vup::tools::KeyVerdict::accepted ? "refused" : vup::tools::verdict_word(verdict), problem);
  }
  if (argc != 3 && argc != 4) {
    std::fputs("usage: velmora-check-config URL KEY [NEXT_KEY]\n"
               "       velmora-check-config --url URL\n"
               "       velmora-check-config --key KEY\n"
               "       velmora-check-config --next-key NEXT_KEY KEY\n",
               stderr);
    return 2;
  }
  int problems = 0;
  for (const std::string& problem :
       {vup::tools::update_url_problem(argv[1]), vup::tools::public_key_problem(argv[2]),
        vup::tools::next_public_key_problem(argc == 4 ? argv[3] : "", argv[2])}) {
    if (problem.empty()) continue;
    std::fprintf(stderr, "%s\n", problem.c_str());
    ++problems;
  }
  return problems == 0 ? 0 : 1;
}
