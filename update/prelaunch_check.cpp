/*
 * Checks the game folder before launch against the updated folder's entries. Each file must exist
 * with the manifest's size and SHA-256, and no .dll or .rk file outside the manifest may sit in
 * the folder. Digests come from a copy of the saved state, so unchanged files are read only when a
 * full check drops their records. Failures stop with code 23, 24 or 33; a stop gives the
 * game-not-started message.
 */
#include "update/prelaunch_check.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fs/file_primitives.h"
#include "fs/game_folder.h"
#include "fs/game_path.h"
#include "update/game_files.h"

namespace vup {

Outcome check_files(Reporter& reporter, const UpdatedFolder& folder, const std::atomic<bool>& stop,
                    bool full_check) {
  reporter.notice(NoticeCode::checking_list);
  reporter.line("Checking the game files...");

  // A copy: digests computed here update only this local state, never folder.state.
  quillfen::updater::UpdateState working = folder.state;
  for (std::size_t i = 0; i < folder.entries.size(); ++i) {
    const quillfen::updater::FileEntry& entry = folder.entries[i];
    // The refused new launcher's name holds the running one, which stays.
    if (entry.keep_local || i == folder.refused_launcher) continue;
    if (stop.load()) return reporter.stop(code_stopped, game_not_started_message);

    const std::string changed = entry.path + " has changed since the update. Run the update again to repair it.";
    const std::optional<FileStat> stat = file_stat(folder.local_paths[i]);
    // A missing file or a size unlike the manifest's fails before any hashing.
    if (!stat || stat->size != entry.size) return reporter.stop(code_file_changed, changed);
    const std::string key = fold_game_path(entry.path);
    // Without its record the file is read; the full check shows each file, as the
    // run does, since reading a whole game takes a while.
    if (full_check) working.files.erase(key);
    const std::string* digest = cached_sha256(working, key, entry.path, folder.local_paths[i], *stat, stop, reporter,
                                              /*checking_line=*/full_check);
    // Checked again because cached_sha256 returns null on a stop, and that must not read as a
    // changed file.
    if (stop.load()) return reporter.stop(code_stopped, game_not_started_message);
    if (digest == nullptr || *digest != entry.sha256) return reporter.stop(code_file_changed, changed);
  }

  std::vector<std::string> listed;
  std::string error;
  // Lists at most max_listed_files paths. A failure is a stop when the flag is set, otherwise code
  // 33.
  if (!scan_game_folder(folder.folder, max_listed_files, listed, error, &stop)) {
    if (stop.load()) return reporter.stop(code_stopped, game_not_started_message);
    return reporter.stop(code_write_failed, "cannot check the game folder: " + error + ".");
  }

  std::set<std::string> owned;
  // Ownership compares folded paths, so a listed name that folds to a manifest entry's path is
  // never foreign.
  for (const auto& entry : folder.entries) owned.insert(fold_game_path(entry.path));
  std::vector<std::string> foreign;
  for (std::string& path : listed) {
    if (is_watched_file(path) && owned.count(fold_game_path(path)) == 0) foreign.push_back(std::move(path));
  }
  if (foreign.empty()) return Outcome{};

  // Sorted so the same name is shown each time: three foreign files give the first one and "(and 2
  // more)".
  std::sort(foreign.begin(), foreign.end());
  std::string message = "a file that is not part of the game is in the game folder: " + foreign.front();
  if (foreign.size() > 1) message += " (and " + std::to_string(foreign.size() - 1) + " more)";
  message += ". Remove it, then try again.";
  return reporter.stop(code_foreign_file, message);
}

}  // namespace vup
