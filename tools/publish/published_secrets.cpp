/*
 * Checks that keep secret keys out of a release. holds_secret_key looks at the start of a file's
 * content for the key prefix, and folder_within walks a path's parents comparing file identities.
 * SecretGuard takes the identities of the given key files once, when it is built, so that refusal
 * can match each game file both by identity and by content.
 */
#include "tools/publish/published_secrets.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "fs/file_primitives.h"
#include "tools/publish/secret_key.h"

namespace vup::publish {

bool holds_secret_key(const PathString& file) {
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  // Sixty-four bytes leave room for a byte order mark and some white space before the prefix; a
  // file that cannot be opened reads zero bytes and gives false.
  char start[64] = {};
  in.read(start, sizeof start);
  std::string_view text(start, static_cast<std::size_t>(in.gcount()));
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) {
    text.remove_prefix(1);
  }
  return text.substr(0, std::strlen(secret_key_prefix)) == secret_key_prefix;
}

bool folder_within(const PathString& inner, const PathString& outer) {
  const std::optional<FileIdentity> target = file_identity(outer);
  if (!target) return false;
  std::filesystem::path folder(inner);
  while (true) {
    // A parent that does not exist has no identity and never matches, so the walk goes on upward;
    // comparing identities lets links and other spellings of `outer` match.
    if (file_identity(folder.native()) == target) return true;
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return false;
    folder = std::move(parent);
  }
}

SecretGuard::SecretGuard(const std::vector<PathString>& secret_keys) {
  for (const PathString& key : secret_keys) {
    // A key file that cannot be opened adds no identity and is matched only by its content.
    if (const std::optional<FileIdentity> identity = file_identity(key)) secret_keys_.push_back(*identity);
  }
}

std::string SecretGuard::refusal(const std::string& path, const PathString& local) const {
  const std::optional<FileIdentity> identity = file_identity(local);
  for (const FileIdentity& key : secret_keys_) {
    if (identity == key) {
      return path + " is the secret key file given with --secret-key; a release must never carry it. Move it out "
                    "of the game folder";
    }
  }
  if (holds_secret_key(local)) {
    return path + " holds a secret key (it begins with \"" + secret_key_prefix +
           "\"); a release must never carry one. Move it out of the game folder";
  }
  return "";
}

}  // namespace vup::publish
