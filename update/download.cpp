/*
 * Downloads one manifest entry into a temporary file beside its destination, hashing and counting
 * each chunk as it is written. It then hands the checked file to a PlaceFile, by default
 * replace_when_free. The sink shares its progress counts with the reporter. The stop flag is
 * polled in the sink, after the transfer and in every pause. Network and content failures loop
 * back for another attempt. A stop, a refused write and a placement error end the run at once
 * through the reporter.
 */
#include "update/download.h"

#include <optional>
#include <string>

#include "fs/file_primitives.h"
#include "update/disk_refusal.h"
#include "update/game_files.h"

namespace vup {

// Calls replace_file again for as long as its error is an in-use error, with pause deciding each
// wait.
RetriedMove replace_when_free(const PathString& temporary, const PathString& destination, const PauseFunction& pause) {
  return retry_while_held([&] { return replace_file(temporary, destination); }, is_in_use_error, pause);
}

Outcome download_file(Reporter& reporter, Http& http, const quillfen::updater::FileEntry& entry,
                      const PathString& destination, DownloadProgress progress, const std::atomic<bool>& stop,
                      const PlaceFile& place, std::string_view in_use_message) {
  // The temporary name is the destination plus download_suffix, so the file sits in the same
  // folder as the one it replaces.
  const PathString temporary = destination + widen_bytes(download_suffix);
  // The server address is the file's content hash, not its game path.
  const std::string remote = "files/" + entry.sha256;
  // Bytes of earlier files. Entering with bytes_done 5000 and file_bytes 2000 gives 3000, and
  // every attempt counts this file again from there.
  const std::uint64_t done_before = progress.bytes_done - progress.file_bytes;

  for (int attempt = 1;; ++attempt) {
    // Clears a part left by an earlier run or attempt before creating the file anew.
    remove_file(temporary);
    OutputFile file;
    if (!file.create(temporary)) {
      const int error = last_error_code();
      return stop_with(reporter, create_refused(display_path(parent_folder(temporary)), error,
                                                classify_create_error(error), controlled_folder_access_on(),
                                                "cannot create " + display_path(temporary)));
    }

    Sha256 hash;
    bool stopped = false;
    bool write_failed = false;
    int write_error = 0;
    progress.file_bytes = 0;
    // Returning false ends the transfer. The flags record why, so the code after it can tell a
    // stop from a disk failure.
    const DataSink sink = [&](const std::uint8_t* bytes, std::uint32_t count) {
      if (stop.load()) {
        stopped = true;
        return false;
      }
      // The hash is fed before the write. An attempt whose write fails is discarded, so its
      // partial hash is never compared.
      hash.update(bytes, count);
      if (!file.write_all(bytes, count)) {
        write_failed = true;
        write_error = last_error_code();
        return false;
      }
      progress.file_bytes += count;
      progress.bytes_done = done_before + progress.file_bytes;
      reporter.progress(progress);
      return true;
    };
    int status = 0;
    HttpResult result;
    try {
      result = http.get_to_sink(remote, entry.size, sink, status);
    } catch (...) {
      // Out of memory in the sink: no partial file stays behind; the task reports it.
      file.close();
      remove_file(temporary);
      throw;
    }

    const auto discard = [&] {
      file.close();
      remove_file(temporary);
    };
    // The client ends a transfer by itself too when the stop flag is set.
    if (stopped || (result != HttpResult::success && stop.load())) {
      discard();
      return reporter.stop(code_stopped, update_stopped_message);
    }
    if (result == HttpResult::not_verified) {
      discard();
      return reporter.stop(code_not_verified, entry.path + ": " + describe_http_result(result, status, http),
                           http.last_cause());
    }
    if (write_failed) {
      discard();
      return stop_with(reporter, write_refused(entry.path, write_error, classify_create_error(write_error),
                                               controlled_folder_access_on()));
    }

    std::string error;
    Cause cause = Cause::none;
    if (result != HttpResult::success) {
      error = describe_http_result(result, status, http);
      // A too_large result is classed as a damaged file. Other transfer failures take the client's
      // own cause.
      cause = result == HttpResult::too_large ? Cause::damaged_file : http.last_cause();
    } else if (progress.file_bytes != entry.size) {
      error = "the file arrived with the wrong size (" + std::to_string(progress.file_bytes) + " bytes, expected " +
              std::to_string(entry.size) + ")";
      cause = Cause::damaged_file;
    } else if (!file.flush_and_close()) {
      // Security software that finds the file infected refuses its flush; another
      // download would only meet the same.
      const int flush_error = last_error_code();
      if (classify_write_error(flush_error) == WriteRefusal::security_software) {
        discard();
        return stop_with(reporter, removed_by_security_software(entry.path, flush_error));
      }
      error = "cannot flush the file to the disk";
    } else if (hash.finish_hex() != std::optional<std::string>(entry.sha256)) {
      error = "the file arrived damaged (its hash does not match the manifest)";
      cause = Cause::damaged_file;
    }

    if (error.empty()) {
      // The checked file waits while a scanner holds it or the old one; the log
      // says so once.
      bool said = false;
      // Each wait of the placement goes through this function, which writes the log line only on
      // the first wait.
      const PauseFunction pause = [&](int milliseconds) {
        if (!said) {
          reporter.line("  " + entry.path + " is held by another program; trying again for up to " +
                        std::to_string(held_file_wait_ms / 1000) + " s.");
          said = true;
        }
        return pause_unless_stopped(milliseconds, &stop);
      };
      const RetriedMove placed = place(temporary, destination, pause);
      // Error 0 means the file now has the destination's name. The file is checked once more,
      // since it may already be gone.
      if (placed.error == 0) {
        // Security software may take a checked file away the moment it has its
        // name; the run says so rather than download it again.
        if (!file_stat(destination)) return stop_with(reporter, removed_by_security_software(entry.path, 0));
        return Outcome{};
      }
      // keep_source means the placement left the checked file under the temporary name for a later
      // try, so it is not deleted.
      if (!placed.keep_source) remove_file(temporary);
      if (placed.stopped) return reporter.stop(code_stopped, update_stopped_message);
      return stop_with(reporter, placement_refused(entry.path, placed.error, classify_write_error(placed.error),
                                                   in_use_message));
    }

    discard();
    reporter.line("  " + entry.path + ": " + error + " (attempt " + std::to_string(attempt) + " of " +
                  std::to_string(download_attempts) + ")");
    // The third failed attempt ends the run with code 31, the last error and its cause.
    if (attempt == download_attempts) return reporter.stop(code_download_failed, entry.path + ": " + error, cause);
    // Waits 1500 ms after the first failure and 3000 ms after the second; a stop during the wait
    // ends the run.
    if (!pause_unless_stopped(attempt == 1 ? 1500 : 3000, &stop)) return reporter.stop(code_stopped, update_stopped_message);
  }
}

}  // namespace vup
