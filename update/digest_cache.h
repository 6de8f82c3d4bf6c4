// The cache that spares hashing game files that have not changed since the last
// run: the state file's records, keyed by folded game path.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "fs/file_primitives.h"
#include "manifest/update_state.h"
#include "update/reporter.h"

namespace vup {

// Whether `record` still describes a file with status `stat`: the same size and
// last-write time, so that its digest stands for reading the file.
[[nodiscard]] bool record_matches(const quillfen::updater::StateRecord& record, const FileStat& stat);

// The SHA-256 of the game file at `local` with status `stat`, whose state key
// (folded path) is `key`. A record in `state` with the same size and time stands
// in for reading the file; otherwise the file is hashed (notice 2, and the
// "  checking" line when `checking_line` is set) and a good result replaces the
// record, which `stored` (when given) then says. The digest is the record's, valid
// until `state` changes; null when the hash fails or `stop` is set.
[[nodiscard]] const std::string* cached_sha256(quillfen::updater::UpdateState& state, const std::string& key,
                                               std::string_view game_path, const PathString& local,
                                               const FileStat& stat, const std::atomic<bool>& stop,
                                               Reporter& reporter, bool checking_line, bool* stored = nullptr);

}  // namespace vup
