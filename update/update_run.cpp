/*
 * Drives one update run from start to finish. It locates the game folder, decodes the built-in
 * keys and loads the saved state, then fetches and verifies the signed manifest. Next it maps each
 * listed path onto the disk, plans which files to download, checks space and file-size limits, and
 * downloads. Finally it removes departed files and saves the state. Each step returns an Outcome,
 * and the first one that is not a success ends the run with it unchanged. run_update_task wraps
 * all this so that no exception escapes and the UpdatedFolder is cleared whenever the run fails.
 */
#include "update/update_run.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fs/file_primitives.h"
#include "log/log.h"
#include "manifest/base64.h"
#include "update/game_files.h"
#include "update/update_steps.h"

namespace vup {

Outcome run_update_impl(Reporter& reporter, const std::atomic<bool>& stop, UpdatedFolder& folder, bool installing,
                        const UpdateSettings& settings) {
  // An empty setting means the running program's folder; when that cannot be found either, the run
  // stops.
  const PathString game_folder = settings.game_folder.empty() ? program_folder() : settings.game_folder;
  if (game_folder.empty()) return reporter.stop(code_no_game_folder, "cannot find the game folder");
  const GameFolderPaths paths = game_folder_paths(game_folder);

  // An install expects no game executable yet, so only an update stops when it is missing.
  if (!installing && !file_stat(paths.executable)) {
    return reporter.stop(code_game_missing, std::string(game_executable) +
                                                " was not found next to VelmoraUpdater.exe. Put VelmoraUpdater.exe in the game folder.");
  }
  // The built-in key, and the next one when the build was given one for a change of keys.
  quillfen::updater::PublicKey public_keys[2];
  std::size_t key_count = 0;
  for (const std::string* text : {&settings.public_key, &settings.next_public_key}) {
    // The first key is always decoded, even when empty, while an empty second key is skipped; any
    // key that fails to decode is a build fault and stops the run.
    if (key_count > 0 && text->empty()) continue;
    std::uint8_t key[32];
    if (!quillfen::updater::decode_builtin_key(*text, key)) {
      return reporter.stop(code_internal, "internal error: the built-in key is malformed");
    }
    std::copy(std::begin(key), std::end(key), public_keys[key_count++].begin());
  }

  // Read the saved state, then fetch and verify the list. A state that was not
  // read is written at the end, whatever happens in between.
  bool state_changed = !load_state(reporter, paths.state_file, folder.state);
  reporter.notice(NoticeCode::checking_updates);
  reporter.line("Checking for updates...");
  Http http(settings.update_url, /*allow_plain_http=*/false, &stop, settings.network);
  std::string body;
  // fetch_manifest has already logged any stop, so its outcome is returned as it is.
  if (Outcome fetched = fetch_manifest(reporter, http, body, stop); fetched.code != code_success) return fetched;
  // A stop request between steps ends the run with the stopped code; the same check follows each
  // long step.
  if (stop.load()) return reporter.stop(code_stopped, update_stopped_message);
  reporter.notice(NoticeCode::checking_list);
  // The span covers only the decoded keys, one or two.
  if (Outcome verified = verify_manifest(reporter, body, std::span(public_keys, key_count), folder); verified.code != code_success) {
    return verified;
  }

  // Map the paths and plan.
  std::vector<std::optional<FileStat>> found;
  if (Outcome mapped = map_paths(reporter, game_folder, folder, found); mapped.code != code_success) return mapped;
  // Each entry's folded key, built once and shared by planning, downloading and settling the
  // state.
  const ManifestKeys keys(folder.entries);
  if (settings.full_check) reporter.line("Full check: every game file is read, whatever the saved state says.");
  const CheckPlan plan = plan_checks(reporter, stop, folder, keys, found, settings.full_check);
  if (stop.load()) return reporter.stop(code_stopped, update_stopped_message);
  // Up-to-date files are entries minus downloads: with 120 entries and 7 to fetch, the line reads
  // 113 and 7.
  reporter.line(std::to_string(folder.entries.size() - plan.download_count) + " files are up to date, " +
                std::to_string(plan.download_count) + " to download (" + megabytes_text(plan.download_bytes) + ").");

  // Check the space and download.
  if (Outcome space = check_free_space(reporter, paths.root, plan); space.code != code_success) return space;
  // Per-file size limits matter only when something will be written.
  if (plan.download_count != 0) {
    if (Outcome sizes = check_file_sizes(reporter, folder.entries, plan, file_system_name(paths.root));
        sizes.code != code_success) {
      return sizes;
    }
  }
  if (Outcome downloaded = download_planned(reporter, http, stop, folder, keys, plan, game_folder,
                                                   settings.running_program, body);
      downloaded.code != code_success) {
    return downloaded;
  }

  // Settle the state.
  reporter.notice(NoticeCode::finishing);
  const KeptRecords kept = remove_departed_files(reporter, folder, keys, game_folder, settings.full_check);
  // Downloads add records, and planning may record fresh hashes; either one makes the state worth
  // rewriting.
  state_changed |= plan.state_changed || plan.download_count != 0;
  state_changed |= keep_state_records(folder.state, keys, kept);
  // save_state also writes the state when the manifest sequence advanced, even if nothing else
  // changed.
  save_state(reporter, folder, paths.state_file, state_changed, stop);

  // Only a successful run fills in the folder and marks it ready; run_update_task resets it after
  // any other outcome.
  folder.folder = game_folder;
  folder.ready = true;
  reporter.notice(NoticeCode::up_to_date);
  reporter.line("Up to date.");
  return Outcome{};
}

Outcome run_update_task(UpdateView& view, const std::atomic<bool>& stop, UpdatedFolder& folder, bool installing,
                        const UpdateSettings& settings) noexcept {
  try {
    // Cleared first, so a failed run never leaves behind results from an earlier one.
    folder.reset();
    open_log();
    write_log_line("VelmoraUpdater");
    view.line("VelmoraUpdater");
    Reporter reporter(view);
    Outcome outcome = run_update_impl(reporter, stop, folder, installing, settings);
    if (outcome.code != code_success) folder.reset();
    return outcome;
  } catch (...) {
    folder.reset();
    return unexpected_error_outcome("unexpected error");
  }
}

}  // namespace vup
