/*
 * Checks a launcher binary before a release ships it. The trust settings are searched out of the
 * raw bytes, and the file is then refused, in this order, if none are found, if several copies
 * disagree, if they mark a development build, or if none of its public keys is among the release's
 * signing keys. Only a launcher that passes all four checks fills the caller's trust, which
 * check_shipped_launcher prints through describe_launcher. Each refusal comes back as one sentence
 * naming the file, and an empty string means success.
 */
#include "tools/publish/launcher_check.h"

#include <algorithm>
#include <cstdio>

#include "fs/file_primitives.h"

namespace vup::publish {
namespace {

bool is_one_of(const std::string& key, const std::vector<std::string>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  // {"A", "B"} gives "A, B"; an empty list gives "".
  for (const std::string& key : keys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

}  // namespace

std::string check_launcher_bytes(const std::string& name, std::string_view bytes,
                                 const std::vector<std::string>& signing_keys, LauncherTrust& trust) {
  const FoundTrust found = find_launcher_trust(bytes);
  if (found.result == TrustSearch::none) {
    return name + " is not a VelmoraUpdater launcher: it carries no update address or key (velmora-publish and " +
           "velmora-update carry none). Give the VelmoraUpdater.exe built for this release";
  }
  if (found.result == TrustSearch::conflicting) {
    return name + " carries the settings of more than one launcher, and they differ; give the VelmoraUpdater.exe " +
           "built for this release";
  }
  if (const std::string problem = development_build_problem(found.trust); !problem.empty()) {
    return name + " is a development build: " + problem + ". Every player's launcher would replace itself with it " +
           "and never update again. Build the launcher with VELMORA_UPDATE_URL and VELMORA_PUBLIC_KEY set for " +
           "this release";
  }
  // One matching key is enough; the launcher's other keys may be unknown to this release.
  const bool knows_one = std::any_of(found.trust.public_keys.begin(), found.trust.public_keys.end(),
                                     [&](const std::string& key) { return is_one_of(key, signing_keys); });
  if (!knows_one) {
    return name + " knows the public key " + joined(found.trust.public_keys) + ", but this release is signed with " +
           joined(signing_keys) + ": once installed it would refuse this release and every later one. Build " +
           "the launcher with VELMORA_PUBLIC_KEY set to the public key of --secret-key";
  }
  // trust is written only here, so after any refusal the caller's value is left as it was.
  trust = found.trust;
  return "";
}

std::string check_shipped_launcher(const PathString& file, const std::vector<std::string>& signing_keys) {
  const std::string name = narrow_ascii(file);
  std::string bytes;
  const ReadResult read = read_whole_file(file, max_launcher_read, bytes);
  // The read is capped at max_launcher_read, so an oversized file is refused before it is loaded
  // into memory.
  if (read == read_too_large) return name + " is larger than 256 MB, far larger than a launcher";
  if (read != read_ok) return "cannot read " + name;
  LauncherTrust trust;
  if (std::string problem = check_launcher_bytes(name, bytes, signing_keys, trust); !problem.empty()) return problem;
  std::printf("launcher %s:\n%s", name.c_str(), describe_launcher(trust, signing_keys).c_str());
  return "";
}

std::string describe_launcher(const LauncherTrust& trust, const std::vector<std::string>& signing_keys) {
  std::string text = "  update address: " + trust.update_url + "\n";
  for (const std::string& key : trust.public_keys) {
    // Keys this release signs with are tagged, so a launcher that knows several keys shows which
    // one matches.
    text += "  public key: " + key + (is_one_of(key, signing_keys) ? " (signs this release)" : "") + "\n";
  }
  text += "  version: " + trust.version + "\n";
  return text;
}

}  // namespace vup::publish
