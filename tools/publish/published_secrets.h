// What a release must never carry: the secret key file, a copy of it, or an update
// tree (an earlier --out inside the game folder). Once a host has served a secret
// key, anyone can sign updates that every player's launcher accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/platform_path.h"

namespace vup::publish {

// A file or folder as the file system knows it, whatever path or link names it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Empty when `path` cannot be opened.
[[nodiscard]] std::optional<FileIdentity> file_identity(const PathString& path);

// Whether the content of `file` begins as a secret key file does (after a UTF-8
// byte order mark or white space, which an editor may have added to a copy).
[[nodiscard]] bool holds_secret_key(const PathString& file);

// Whether the folder `inner`, or the nearest of its parents that exists, lies
// inside `outer` or is `outer` itself, however either is spelled.
[[nodiscard]] bool folder_within(const PathString& inner, const PathString& outer);

// Decides, file by file and before anything is written, whether a game file may be
// published.
class SecretGuard {
 public:
  // `secret_keys`: the key files given to the build.
  explicit SecretGuard(const std::vector<PathString>& secret_keys);

  // The sentence that refuses the game file `path`, found at `local`, or "" when
  // it may be published.
  [[nodiscard]] std::string refusal(const std::string& path, const PathString& local) const;

 private:
  std::vector<FileIdentity> secret_keys_;
};

}  // namespace vup::publish
