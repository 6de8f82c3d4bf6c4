// The release already in the update tree, read back before a build replaces it.
// Its signature is not checked: it may be signed with a key the studio has since
// changed, and the build only needs its seq and the contents the host already has.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "fs/platform_path.h"

namespace vup::publish {

struct PreviousRelease {
  std::int64_t seq = 0;            // 0: the tree has no manifest yet
  std::set<std::string> contents;  // the SHA-256 of every file its manifest lists
};

// Reads the manifest at `manifest_path`, when there is one. Nothing with a sentence
// in `error` when it exists but is not a manifest with a seq.
[[nodiscard]] std::optional<PreviousRelease> read_previous_release(const PathString& manifest_path,
                                                                   std::string& error);

}  // namespace vup::publish
