/*
 * Handles the updater's own executable when the manifest updates it. It finds that entry only when
 * the running program is the updater in the game folder, and swaps a new copy in while the old one
 * runs. It also deletes the backups the swap leaves. Every backup is named launcher_backup_name(i)
 * for i from 0 to launcher_backup_count - 1, inside the game folder.
 */
#include "update/launcher.h"

#include "base/ascii.h"
#include "base/constants.h"
#include "fs/file_primitives.h"
#include "fs/game_folder.h"
#include "fs/game_path.h"
#include "fs/swap_file.h"
#include "update/game_files.h"

namespace vup {

std::optional<std::size_t> running_launcher_entry(const std::vector<quillfen::updater::FileEntry>& entries,
                                                  const PathString& game_folder, const PathString& running_program) {
  // An empty path on either side means no match, so the launcher is then handled as an ordinary
  // file.
  if (running_program.empty() || game_folder.empty()) return std::nullopt;
  // The running program must be the updater in this very folder, ignoring ASCII case; a copy run
  // from elsewhere gives no match.
  if (!equals_ignoring_ascii_case<PathChar>(running_program, child_path(game_folder, updater_executable))) {
    return std::nullopt;
  }
  // Both names are folded the same way as state keys, and the first entry that matches is
  // returned.
  const std::string launcher = fold_game_path(updater_executable);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (fold_game_path(entries[i].path) == launcher) return i;
  }
  return std::nullopt;
}

std::vector<PathString> launcher_backups(const PathString& root) {
  std::vector<PathString> backups;
  backups.reserve(launcher_backup_count);
  for (int i = 0; i < launcher_backup_count; ++i) backups.push_back(child_path(root, launcher_backup_name(i)));
  return backups;
}

RetriedMove swap_launcher_into_place(const PathString& temporary, const PathString& destination,
                                     const PauseFunction& pause) {
  // The backups go in the destination's folder: the path up to its last separator.
  const PathString root = destination.substr(0, destination.find_last_of(path_separator));
  return swap_running_file(temporary, destination, launcher_backups(root), pause);
}

std::vector<KeptBackup> remove_launcher_backups(const PathString& game_folder, const PauseFunction& pause,
                                                int longest_wait_ms) {
  const std::vector<PathString> backups = launcher_backups(long_folder_path(game_folder));
  std::vector<int> errors(backups.size(), 0);
  // One try deletes every backup there is; the wait goes on while one is held.
  const auto delete_all = [&] {
    int held = 0;
    for (std::size_t i = 0; i < backups.size(); ++i) {
      // A backup that does not exist counts as deleted (0). Every try rechecks all of them, so one
      // deleted earlier reads 0 again.
      errors[i] = file_stat(backups[i]) ? delete_file(backups[i]) : 0;
      // Returns the first in-use error, which keeps retry_while_held waiting. Other errors end
      // nothing here and stay in errors.
      if (held == 0 && is_in_use_error(errors[i])) held = errors[i];
    }
    return held;
  };
  (void)retry_while_held(delete_all, is_in_use_error, pause, longest_wait_ms);
  std::vector<KeptBackup> kept;
  for (std::size_t i = 0; i < backups.size(); ++i) {
    // Only backups whose last try failed are reported, by name and with that error.
    if (errors[i] != 0) kept.push_back(KeptBackup{launcher_backup_name(static_cast<int>(i)), errors[i]});
  }
  return kept;
}

}  // namespace vup
