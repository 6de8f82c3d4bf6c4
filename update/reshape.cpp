/*
 * Clears the way for a release that turns a file into a folder or a folder into a file. It first
 * gathers every file inside the obstacle and confirms that each one is still what the saved state
 * says the updater installed. Only then does it delete anything, through the RemovalSteps it is
 * given. The order is: the files, then a flush of each folder that held them, then the emptied
 * folders innermost first, then the obstacle's parent folder.
 */
#include "update/reshape.h"

#include <algorithm>
#include <atomic>
#include <set>

#include "fs/game_path.h"
#include "update/game_files.h"

namespace vup {
namespace {

// Limit handed to scan_game_folder when listing what an obstacle folder holds.
constexpr std::uint32_t max_obstacle_entries = 200000;

// Rewrites a manifest path's forward slashes into the platform separator under the given folder;
// with separator '\', "data/a.pak" becomes "<folder>\data\a.pak".
PathString local_form(const PathString& game_folder, std::string_view game_path) {
  std::string platform(game_path);
  std::replace(platform.begin(), platform.end(), '/', static_cast<char>(path_separator));
  return game_folder + path_separator + widen_bytes(platform);
}

}  // namespace

bool clear_obstacle(Reporter& reporter, const PathString& game_folder, const GameFolderInspector::Obstacle& obstacle,
                    const quillfen::updater::UpdateState& state,
                    const std::vector<quillfen::updater::FileEntry>& entries, std::string& refusal,
                    const RemovalSteps& steps) {
  // File operations use the long form of the folder, while messages use the plain form kept in
  // `shown`.
  const PathString root = long_folder_path(game_folder);
  const PathString where = local_form(game_folder, obstacle.path);
  const std::string shown = narrow_ascii(where);
  const std::string what = obstacle.is_folder ? " is a folder where a file belongs" : " is a file where a folder belongs";
  const std::string move_away = ". Move it away, then run VelmoraUpdater again";

  // Every file in the way, in manifest form.
  std::vector<std::string> files;
  if (obstacle.is_folder) {
    std::string error;
    if (!scan_game_folder(where, max_obstacle_entries, files, error)) {
      refusal = shown + what + ", and " + error;
      return false;
    }
    // The prefix turns the scanned names into manifest paths: obstacle "maps" holding "old.bin"
    // gives "maps/old.bin".
    for (std::string& file : files) file = obstacle.path + "/" + file;
  } else {
    files.push_back(obstacle.path);
  }

  std::set<std::string> listed;
  // Folded keys of the new manifest: a file the new release still lists is never counted as a
  // leftover of the old one.
  for (const auto& entry : entries) listed.insert(fold_game_path(entry.path));
  // hash_file takes a stop flag; this one never fires, so every hash runs to the end.
  const std::atomic<bool> never_stop{false};
  for (const std::string& file : files) {
    const std::string key = fold_game_path(file);
    const auto record = state.files.find(key);
    const PathString local = local_form(root, file);
    const std::optional<FileStat> stat = file_stat(local);
    // A file counts as installed when it is recorded, not listed anew, and present. Its size and
    // time must match the record; only when they do not is the costlier SHA-256 compared.
    const bool installed = record != state.files.end() && listed.count(key) == 0 && stat &&
                           (record_matches(record->second, *stat) || hash_file(local, &never_stop) == record->second.sha256);
    if (!installed) {
      refusal = shown + what;
      if (obstacle.is_folder) refusal += ", and " + file + " in it is not a file the updater installed";
      refusal += move_away;
      return false;
    }
  }

  // Every check passed: remove the files, flush the folders that held them, then
  // remove the folders left empty, innermost first, and flush the folder that
  // held the obstacle: all of it on the disk before the state forgets the files.
  const PathString obstacle_local = local_form(root, obstacle.path);
  std::set<PathString> holders;
  std::set<PathString, std::greater<>> folders;  // a folder sorts before what is inside it: reversed, innermost first
  if (obstacle.is_folder) folders.insert(obstacle_local);
  for (const std::string& file : files) {
    const PathString local = local_form(root, file);
    if (const int error = steps.remove(local); error != 0) {
      refusal = "cannot remove " + narrow_ascii(local_form(game_folder, file)) + " (error " + std::to_string(error) +
                "), which stands in the way of the new release" + move_away;
      return false;
    }
    reporter.line("Removed " + file + " (the new release puts " + (obstacle.is_folder ? "a file" : "a folder") +
                  " in its place).");
    // The set drops duplicates, so each folder that held a file is flushed once, after all
    // removals.
    holders.insert(parent_folder(local));
    // Queues every folder between the file and the obstacle, excluding the obstacle itself; for
    // obstacle maps and file maps/a/b/x it queues maps/a/b and maps/a.
    for (PathString folder = parent_folder(local); folder.size() > obstacle_local.size(); folder = parent_folder(folder)) {
      folders.insert(folder);
    }
  }
  const auto flush = [&](const PathString& folder) {
    const int error = steps.flush_folder(folder);
    if (error != 0) {
      refusal = "cannot make the removal of " + shown + " permanent (error " + std::to_string(error) + ")" + move_away;
    }
    return error == 0;
  };
  for (const PathString& holder : holders) {
    if (!flush(holder)) return false;
  }
  if (obstacle.is_folder) {
    for (const PathString& folder : folders) {
      // Innermost first, each folder's subfolders are already gone when its own turn comes;
      // anything else still inside makes it fail.
      if (!remove_empty_folder(folder)) {
        refusal = shown + what + ", and " + display_path(folder) +
                  " is not empty after the updater's files were removed" + move_away;
        return false;
      }
    }
    // The obstacle's parent is flushed so that the obstacle folder's own removal reaches the disk.
    if (!flush(parent_folder(obstacle_local))) return false;
  }
  return true;
}

}  // namespace vup
