/*
 * Performs the steps that update_run sequences: paths, state loading, manifest fetch and
 * verification, path mapping, check planning, disk limits, downloading, removal of files the
 * release dropped, and saving the state. Most failures become an Outcome made by Reporter::stop,
 * so the log records why a run ended. UpdatedFolder carries the entries, the local paths and the
 * state from step to step. Its vectors stay index-aligned with the manifest, and the plan's
 * per-entry status decides what download_planned fetches. ManifestKeys gives each entry's folded
 * key and a sorted view of all keys. That sorted view lets several steps walk the state's ordered
 * records and the manifest keys together in a single pass.
 */
#include "update/update_steps.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#include "base/constants.h"
#include "fs/game_folder.h"
#include "fs/game_path.h"
#include "manifest/envelope.h"
#include "update/disk_refusal.h"
#include "update/download.h"
#include "update/game_files.h"
#include "update/keep_awake.h"
#include "update/launcher.h"
#include "update/reshape.h"
#include "update/successor_check.h"

namespace vup {

using quillfen::updater::FileEntry;
using quillfen::updater::StateRecord;
using quillfen::updater::UpdateState;

// The folder is kept as given for messages; the executable and state file paths are built on its
// long form.
GameFolderPaths game_folder_paths(const PathString& game_folder) {
  GameFolderPaths paths;
  paths.folder = game_folder;
  paths.root = long_folder_path(game_folder);
  paths.executable = child_path(paths.root, game_executable);
  paths.state_file = child_path(paths.root, state_file_name);
  return paths;
}

// True only when the state was read and parsed. A missing file is silent, an unreadable or
// unparsable one adds a note, and false tells the caller the state must be rewritten.
bool load_state(Reporter& reporter, const PathString& state_file, UpdateState& state) {
  std::string text;
  switch (read_whole_file(state_file, static_cast<std::uint32_t>(max_state_file_size), text)) {
    case read_not_found:
      return false;
    case read_ok:
      if (quillfen::updater::parse_update_state(text, state)) return true;
      reporter.line("Note: the saved state was unreadable and is rebuilt (files will be checked again).");
      return false;
    default:
      reporter.line("Note: the saved state could not be read and is rebuilt (files will be checked again).");
      return false;
  }
}

// The order of checks matters: a stop request outranks every other failure, a host that could not
// be verified gets its own code, and any other failure counts as unreachable.
Outcome fetch_manifest(Reporter& reporter, Http& http, std::string& body, const std::atomic<bool>& stop) {
  if (!http.is_open()) {
    return reporter.stop(code_unreachable, "could not reach the update host (" + http.last_error() + "). Try again later.",
                         http.last_cause());
  }
  // Room for the largest manifest accepted, so the body is never copied as it grows.
  body.reserve(max_envelope_size);
  int status = 0;
  // Fetched relative to the update base address, and capped at the largest envelope accepted.
  const HttpResult fetched = http.get_to_memory("manifest.json", static_cast<std::uint32_t>(max_envelope_size), body, status);
  if (fetched != HttpResult::success && stop.load()) return reporter.stop(code_stopped, update_stopped_message);
  if (fetched == HttpResult::not_verified) {
    return reporter.stop(code_not_verified,
                         "the update host could not be verified: " + describe_http_result(fetched, status, http) + ".",
                         http.last_cause());
  }
  if (fetched != HttpResult::success) {
    return reporter.stop(code_unreachable,
                         "could not check for updates (" + describe_http_result(fetched, status, http) + "). Try again later.",
                         http.last_cause());
  }
  return Outcome{};
}

Outcome verify_manifest(Reporter& reporter, std::string_view body,
                        std::span<const quillfen::updater::PublicKey> public_keys, UpdatedFolder& folder) {
  // The lowest sequence accepted is the higher of the saved one and the build's floor: saved 41
  // with floor 30 gives 41.
  const std::int64_t min_seq = std::max(folder.state.last_seq, sequence_floor);
  quillfen::updater::ManifestResult opened = quillfen::updater::open_signed_manifest(body, public_keys, min_seq);
  if (opened.error != quillfen::updater::manifest_ok) {
    std::string message = std::string("the update could not be trusted: ") +
                          quillfen::updater::manifest_error_text(opened.error);
    if (!opened.detail.empty()) message += " (" + opened.detail + ")";
    // Only an invalid signature is tagged as a key mismatch; any other manifest error carries no
    // cause.
    return reporter.stop(code_untrusted, message,
                         opened.error == quillfen::updater::signature_invalid ? Cause::key_mismatch : Cause::none);
  }
  // The manifest's fields move into the folder only after verification has succeeded.
  folder.seq = opened.manifest.seq;
  folder.created = std::move(opened.manifest.created);
  folder.entries = std::move(opened.manifest.files);
  reporter.line("Update list verified: " + std::to_string(folder.entries.size()) + " files.");
  return Outcome{};
}

Outcome map_paths(Reporter& reporter, const PathString& game_folder, UpdatedFolder& folder,
                  std::vector<std::optional<FileStat>>& found) {
  // Held by pointer so a fresh inspector can replace it once an obstacle is cleared, and the path
  // is then inspected again against the changed disk.
  auto inspector = std::make_unique<GameFolderInspector>(game_folder);
  folder.local_paths.clear();
  folder.local_paths.reserve(folder.entries.size());
  found.clear();
  found.reserve(folder.entries.size());
  for (const FileEntry& entry : folder.entries) {
    // The updater would overwrite or delete such a file as its own; refused here,
    // before anything is written.
    if (is_updater_owned_path(entry.path)) {
      return reporter.stop(code_unsafe_location, "unsafe file location for " + entry.path +
                                                     ": the updater keeps this name for its own files");
    }
    std::string error;
    std::optional<InspectedPath> inspected = inspector->inspect(entry.path, error);
    // A clearing is tried only when inspection failed because of a file-versus-folder obstacle;
    // any other failure falls through to the refusal below.
    if (!inspected && inspector->obstacle()) {
      // A release that turned a file into a folder, or a folder into a file: what
      // the older one installed goes, when it is still just that.
      if (!clear_obstacle(reporter, game_folder, *inspector->obstacle(), folder.state, folder.entries, error)) {
        // `error` now holds clear_obstacle's refusal sentence.
        return reporter.stop(code_unsafe_location, "unsafe file location for " + entry.path + ": " + error);
      }
      inspector = std::make_unique<GameFolderInspector>(game_folder);
      inspected = inspector->inspect(entry.path, error);
    }
    if (!inspected) return reporter.stop(code_unsafe_location, "unsafe file location for " + entry.path + ": " + error);
    // What a killed run left behind, whether or not this file is downloaded again.
    remove_file(inspected->local + widen_bytes(download_suffix));
    if (case_sensitive_names && !inspected->stat) {
      // A release that changed only the letter case of a name: the file takes the
      // new spelling instead of staying beside the new one as a second file.
      inspected->stat = adopt_other_spelling(inspected->local);
    }
    // local_paths and found stay index-aligned with folder.entries; later steps index all three by
    // the same i.
    folder.local_paths.push_back(std::move(inspected->local));
    found.push_back(inspected->stat);
  }
  return Outcome{};
}

// keys_ holds the folded paths in manifest order, sorted_entries_ the entry indices in key order,
// and sorted_ the keys in that order; keys b, a, c give 1, 0, 2 and a, b, c.
ManifestKeys::ManifestKeys(const std::vector<FileEntry>& entries) {
  keys_.reserve(entries.size());
  for (const FileEntry& entry : entries) keys_.push_back(fold_game_path(entry.path));
  sorted_entries_.resize(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i) sorted_entries_[i] = i;
  const auto by_key = [this](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; };
  // A published manifest lists its paths mostly in order already.
  if (!std::is_sorted(sorted_entries_.begin(), sorted_entries_.end(), by_key)) {
    std::sort(sorted_entries_.begin(), sorted_entries_.end(), by_key);
  }
  sorted_.reserve(keys_.size());
  for (const std::size_t i : sorted_entries_) sorted_.emplace_back(keys_[i]);
}

CheckPlan plan_checks(Reporter& reporter, const std::atomic<bool>& stop, UpdatedFolder& folder,
                      const ManifestKeys& keys, const std::vector<std::optional<FileStat>>& found,
                      bool full_check) {
  CheckPlan plan;
  plan.status.reserve(folder.entries.size());
  // The state's record of each entry, found in one walk through the records and
  // the keys in their common order instead of a search per file.
  std::vector<const StateRecord*> records(folder.entries.size(), nullptr);
  // Both sequences ascend, so the record iterator only moves forward; a key without a record keeps
  // its null pointer. Records a and c with keys a, b, c leave b null.
  auto record = folder.state.files.begin();
  for (std::size_t k = 0; k < keys.sorted().size(); ++k) {
    while (record != folder.state.files.end() && record->first < keys.sorted()[k]) ++record;
    if (record != folder.state.files.end() && record->first == keys.sorted()[k]) {
      records[keys.sorted_entries()[k]] = &record->second;
    }
  }
  for (std::size_t i = 0; i < folder.entries.size(); ++i) {
    const FileEntry& entry = folder.entries[i];
    const std::optional<FileStat>& stat = found[i];
    PlanStatus status = to_download;
    // A file that is present and marked keep_local is never replaced, whatever it holds.
    if (stat && entry.keep_local) {
      status = kept;
    } else if (stat && stat->size == entry.size) {
      const std::string* digest = nullptr;
      if (full_check) {
        // Forgotten, so the cache reads the file and records what it holds now.
        // Only this entry's record goes; the other pointers stay valid.
        folder.state.files.erase(keys.of(i));
        records[i] = nullptr;
      }
      // Matching size and time stand in for the hash. Otherwise cached_sha256 supplies the digest,
      // and it may set plan.state_changed.
      if (records[i] != nullptr && record_matches(*records[i], *stat)) {
        digest = &records[i]->sha256;
      } else {
        digest = cached_sha256(folder.state, keys.of(i), entry.path, folder.local_paths[i], *stat, stop, reporter,
                               /*checking_line=*/true, &plan.state_changed);
      }
      // A null digest, where no hash was obtained, leaves the entry to download.
      if (digest != nullptr && *digest == entry.sha256) status = up_to_date;
    }
    if (status == to_download) {
      plan.download_count += 1;
      plan.download_bytes += entry.size;
    }
    plan.status.push_back(status);
  }
  return plan;
}

Outcome check_free_space(Reporter& reporter, const PathString& root, const CheckPlan& plan) {
  if (plan.download_count == 0) return Outcome{};
  // Adds the margin to the download size, saturating at the largest uint64 value instead of
  // wrapping around.
  const std::uint64_t needed = plan.download_bytes > std::numeric_limits<std::uint64_t>::max() - free_space_margin
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : plan.download_bytes + free_space_margin;
  const std::optional<std::uint64_t> free = free_disk_space(root);
  // Free space that cannot be read stops the run rather than risking a partial download.
  if (!free) {
    const int error = last_error_code();
    return reporter.stop(code_disk_full, "cannot check the free disk space: " + megabytes_text(needed) +
                                             " needed, but the free space of the drive could not be read (error " +
                                             std::to_string(error) + ")");
  }
  if (*free < needed) {
    return reporter.stop(code_disk_full, "not enough free disk space: " + megabytes_text(needed) + " needed, " +
                                             megabytes_text(*free) + " free");
  }
  return Outcome{};
}

Outcome check_file_sizes(Reporter& reporter, const std::vector<FileEntry>& entries, const CheckPlan& plan,
                         std::string_view file_system) {
  const std::optional<std::uint64_t> largest = largest_file_on(file_system);
  // A file system with no known limit is not checked.
  if (!largest) return Outcome{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Only the first oversized planned download, in manifest order, is reported.
    if (plan.status[i] != to_download || entries[i].size <= *largest) continue;
    return reporter.stop(code_write_failed,
                         entries[i].path + " (" + megabytes_text(entries[i].size) + ") is larger than the " +
                             std::string(file_system) + " file system of this drive can hold in one file (" +
                             megabytes_text(*largest) +
                             " at most). Move the game to a drive formatted as NTFS or exFAT, then run VelmoraUpdater "
                             "again.");
  }
  return Outcome{};
}

namespace {

// The folders a run made for its downloads. Unless the run gets through, those
// still empty are removed again, innermost first; folders that were there before
// stay, empty or not.
class CreatedFolders {
 public:
  CreatedFolders() = default;
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;
  // Runs on every early return from download_planned. Walking backwards removes the deepest
  // folders first, so their parents can empty too; folders that are not empty simply stay.
  ~CreatedFolders() {
    if (kept_) return;
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) (void)remove_empty_folder(*folder);
  }
  void keep() { kept_ = true; }

  // Filled by create_parent_folders with the folders it made.
  std::vector<PathString> made;

 private:
  bool kept_ = false;
};

}  // namespace

Outcome download_planned(Reporter& reporter, Http& http, const std::atomic<bool>& stop, UpdatedFolder& folder,
                         const ManifestKeys& keys, const CheckPlan& plan, const PathString& game_folder,
                         const PathString& running_program, std::string_view envelope) {
  const KeepAwake awake;
  CreatedFolders created;
  DownloadProgress progress;
  progress.file_count = plan.download_count;
  progress.bytes_total = plan.download_bytes;
  // The running launcher comes last, once every other file is in place: a run that
  // fails before leaves the launcher as it was, and from its swap on nothing can
  // fail the run.
  const std::optional<std::size_t> launcher = running_launcher_entry(folder.entries, game_folder, running_program);
  std::vector<std::size_t> order;
  order.reserve(plan.download_count);
  for (std::size_t i = 0; i < folder.entries.size(); ++i) {
    // Comparing with an empty optional is never equal, so without a running launcher every planned
    // entry is kept in manifest order.
    if (plan.status[i] == to_download && i != launcher) order.push_back(i);
  }
  if (launcher && plan.status[*launcher] == to_download) order.push_back(*launcher);

  for (const std::size_t i : order) {
    if (stop.load()) return reporter.stop(code_stopped, update_stopped_message);
    const FileEntry& entry = folder.entries[i];
    progress.game_path = entry.path;
    progress.file_number += 1;
    progress.file_bytes = 0;
    progress.file_size = entry.size;

    reporter.notice(NoticeCode::downloading, entry.path);
    reporter.line("[" + std::to_string(progress.file_number) + "/" + std::to_string(progress.file_count) + "] " +
                  entry.path + " (" + megabytes_text(entry.size) + ")");
    // Folders made here are recorded, so that CreatedFolders can take back the empty ones if the
    // run fails later.
    if (!create_parent_folders(game_folder, folder.local_paths[i], &created.made)) {
      const int error = last_error_code();
      return stop_with(reporter, create_refused(display_path(parent_folder(folder.local_paths[i])), error,
                                                classify_create_error(error), controlled_folder_access_on(),
                                                "cannot create the folder for " + entry.path));
    }
    const bool swap = i == launcher;
    // The new launcher, checked for size and hash, is looked at before this one
    // steps aside; one that could not update from here stays out of the way.
    std::string refusal;
    // Used only for the launcher: the successor check reads the hash-checked temporary file, and a
    // problem returns a default RetriedMove with the reason in `refusal`.
    const PlaceFile checked_swap = [&](const PathString& temporary, const PathString& destination,
                                       const PauseFunction& pause) {
      refusal = successor_problem(temporary, envelope);
      if (!refusal.empty()) return RetriedMove{};
      return swap_launcher_into_place(temporary, destination, pause);
    };
    // Only the launcher gets the checked swap and the in-use message; every other file takes
    // download_file's own placement.
    Outcome downloaded =
        swap ? download_file(reporter, http, entry, folder.local_paths[i], progress, stop, checked_swap,
                             launcher_in_use_message)
             : download_file(reporter, http, entry, folder.local_paths[i], progress, stop);
    if (downloaded.code != code_success) return downloaded;
    // A refused launcher still counts as done for progress and has its temporary file removed. The
    // run goes on with no state record for it.
    if (swap && !refusal.empty()) {
      remove_file(folder.local_paths[i] + widen_bytes(download_suffix));
      folder.refused_launcher = i;
      folder.launcher_refusal = "The new launcher in this update was not installed: " + refusal + ".";
      reporter.line(folder.launcher_refusal + " This launcher stays; a later update can bring a corrected one.");
      progress.bytes_done += entry.size;
      continue;
    }
    if (swap) {
      folder.launcher_replaced = true;
      reporter.line("The launcher was replaced: the new one takes over once the update has finished.");
    }

    progress.bytes_done += entry.size;
    if (const std::optional<FileStat> stat = file_stat(folder.local_paths[i])) {
      // Records the size and time on disk after placement, with the manifest hash, so a later run
      // can trust the file without reading it.
      folder.state.files[keys.of(i)] = StateRecord{stat->size, static_cast<std::int64_t>(stat->last_write), entry.sha256};
    }
  }
  // Reached only when every planned file succeeded; any earlier return lets CreatedFolders remove
  // the empty folders it made.
  created.keep();
  return Outcome{};
}

KeptRecords remove_departed_files(Reporter& reporter, const UpdatedFolder& folder, const ManifestKeys& keys,
                                  const PathString& game_folder, bool full_check, const RemovalSteps& steps) {
  KeptRecords keep;
  // The files removed, by folder: each folder is flushed once, after its last removal.
  std::map<PathString, KeptRecords> removed;
  const std::atomic<bool> never_stop{false};
  // The records and the keys are both in byte order: one walk through both.
  auto listed = keys.sorted().begin();
  // Only records whose key the manifest no longer lists go on past the merged walk.
  for (const auto& [key, record] : folder.state.files) {
    while (listed != keys.sorted().end() && *listed < key) ++listed;
    if (listed != keys.sorted().end() && *listed == key) continue;
    // A key that is not watched or not a safe game path is left alone on disk, and its record is
    // not kept.
    if (!is_watched_file(key) || !is_safe_game_path(key)) continue;
    std::string ignored;
    GameFolderInspector inspector(game_folder);
    // spelled_game_path gives the folded key a spelling on disk; a file that is missing or cannot
    // be inspected is skipped and its record dropped.
    const std::optional<InspectedPath> local = inspector.inspect(spelled_game_path(game_folder, key), ignored);
    if (!local || !local->stat) continue;

    // A full check always hashes. Otherwise matching size and time are enough: a record of 1024
    // bytes with the same mtime removes the file unread.
    const bool installed = (!full_check && local->stat->size == record.size &&
                            static_cast<std::int64_t>(local->stat->last_write) == record.mtime) ||
                           hash_file(local->local, &never_stop) == record.sha256;
    if (!installed) {
      reporter.line("Left " + key + " in place: it is no longer part of the game, but it is not the file the updater installed.");
      continue;
    }
    const int error = steps.remove(local->local);
    if (error == 0) {
      reporter.line("Removed " + key + " (no longer part of the game).");
      removed[parent_folder(local->local)].emplace_back(key, record);
    } else {
      reporter.line("Could not remove " + key + " (error " + std::to_string(error) + "); the next update tries again.");
      // A failed removal keeps its record, so the state goes on vouching for the file and the next
      // run tries again.
      keep.emplace_back(key, record);
    }
  }
  for (auto& [where, records] : removed) {
    const int error = steps.flush_folder(where);
    if (error == 0) continue;
    // The removals may not survive a power cut: the state keeps vouching for the
    // files until a later run finds them gone.
    reporter.line("Note: could not make the removals in " + display_path(where) + " permanent (error " +
                  std::to_string(error) + "); the next update checks them again.");
    for (auto& kept : records) keep.push_back(std::move(kept));
  }
  // Failed removals and failed flushes were appended in two separate passes; the sort puts them
  // back in key order.
  std::sort(keep.begin(), keep.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return keep;
}

bool keep_state_records(UpdateState& state, const ManifestKeys& keys, const KeptRecords& kept) {
  // The records and the keys are both in byte order: one walk through both.
  std::size_t dropped = 0;
  auto listed = keys.sorted().begin();
  // One merged walk drops every record whose key the manifest does not list.
  for (auto record = state.files.begin(); record != state.files.end();) {
    while (listed != keys.sorted().end() && *listed < record->first) ++listed;
    if (listed != keys.sorted().end() && *listed == record->first) {
      ++record;
    } else {
      record = state.files.erase(record);
      ++dropped;
    }
  }
  std::size_t put_back = 0;
  // Puts back the kept records of departed files, at most max_kept_state_records of them; emplace
  // skips any key already present.
  for (const auto& [key, record] : kept) {
    if (put_back == max_kept_state_records) break;
    if (state.files.emplace(key, record).second) ++put_back;
  }
  // True when the set of records changed, telling the caller the state needs saving.
  return dropped != 0 || put_back != 0;
}

void save_state(Reporter& reporter, UpdatedFolder& folder, const PathString& state_file, bool changed,
                const std::atomic<bool>& stop) {
  // A higher manifest sequence is always saved, even when nothing else changed, so the next run's
  // minimum rises with it.
  if (folder.seq > folder.state.last_seq) {
    folder.state.last_seq = folder.seq;
    changed = true;
  }
  if (!changed) return;
  const std::string text = quillfen::updater::serialize_update_state(folder.state);
  // Written atomically and interruptible by stop; a failure costs only a recheck of the files next
  // time, not the run.
  if (!write_file_atomically(state_file, text.data(), static_cast<std::uint32_t>(text.size()), &stop)) {
    reporter.line("Note: could not save the update state; files will be checked again next time.");
  }
}

}  // namespace vup
