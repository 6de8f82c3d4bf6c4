// What a build tells the studio about the upload it asks for: the contents that the
// tree's current manifest does not list yet, which must reach the host before the
// new manifest does.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "manifest/manifest.h"

namespace vup::publish {

// Prints on standard output which files/<sha256> are new since `before` (the current
// manifest's contents), how many bytes they hold, and that manifest.json goes last.
void print_upload_report(const std::vector<quillfen::updater::FileEntry>& entries,
                         const std::set<std::string>& before, bool new_tree);

// Why `seq` is refused after a tree whose manifest has `previous`, with the way out:
// a build in the same second as the last one (no --seq given) needs a moment or --seq.
[[nodiscard]] std::string seq_refusal(std::int64_t previous, std::int64_t seq, bool seq_given);

}  // namespace vup::publish
