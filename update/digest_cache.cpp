/*
 * Looks up or refreshes a file's SHA-256 in the update state. record_matches decides whether a
 * stored record still fits the file's size and last-write time. cached_sha256 returns that
 * record's digest, or hashes the file and writes a new record in its place.
 */
#include "update/digest_cache.h"

#include <optional>

#include "manifest/manifest.h"

namespace vup {

bool record_matches(const quillfen::updater::StateRecord& record, const FileStat& stat) {
  return record.size == stat.size && record.mtime == static_cast<std::int64_t>(stat.last_write);
}

const std::string* cached_sha256(quillfen::updater::UpdateState& state, const std::string& key,
                                 std::string_view game_path, const PathString& local, const FileStat& stat,
                                 const std::atomic<bool>& stop, Reporter& reporter, bool checking_line, bool* stored) {
  // A hit needs the key to exist and its size and time to match; a record with a stale time falls
  // through and the file is hashed again.
  if (const auto it = state.files.find(key); it != state.files.end() && record_matches(it->second, stat)) {
    return &it->second.sha256;
  }
  // The stop flag is checked only after the lookup, so a set flag still yields a cached digest but
  // never starts a hash.
  if (stop.load()) return nullptr;

  reporter.notice(NoticeCode::checking_file, game_path);
  if (checking_line) {
    reporter.line("  checking " + std::string(game_path) + " (" + megabytes_text(stat.size) + ")");
  }
  std::optional<std::string> digest = hash_file(local, &stop);
  // A failed or non-hex hash leaves any old record as it was and yields null.
  if (!digest || !quillfen::updater::is_hex_digest(*digest)) return nullptr;
  // operator[] creates the record when the key is new, and an existing stale record is overwritten
  // whole.
  quillfen::updater::StateRecord& record = state.files[key];
  record = quillfen::updater::StateRecord{stat.size, static_cast<std::int64_t>(stat.last_write), std::move(*digest)};
  if (stored != nullptr) *stored = true;
  return &record.sha256;
}

}  // namespace vup
