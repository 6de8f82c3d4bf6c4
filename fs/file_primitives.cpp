/*
 * Holds the platform-neutral halves of the file layer; the platform halves supply the raw calls.
 * Sha256 cuts its input into pieces for the provider and stays failed after any bad step.
 * hash_file feeds it from open_sequential and read_piece, and counts the bytes as it goes.
 * write_file_atomically creates a temporary file, flushes it and moves it over the destination.
 */
#include "fs/file_primitives.h"

#include "fs/digest_text.h"
#include "fs/path_rules.h"
#include "fs/retry_while_held.h"
#include "fs/sequential_read.h"

namespace vup {
namespace {

// A count is a uint32, so at most 4 GiB - 1 bytes; that amount goes in four pieces: three of 1 GiB
// and one of 1 GiB - 1 byte.
constexpr std::uint32_t max_piece = 1073741824;  // 1 GiB per write or hash update
constexpr std::uint32_t hash_buffer_size = 1048576;

}  // namespace

void Sha256::update(const void* bytes, std::uint32_t count) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  // After a failed piece the rest of the input is skipped, since finish_hex will give nothing
  // anyway.
  while (!failed_ && count > 0) {
    const std::uint32_t piece = count < max_piece ? count : max_piece;
    if (!update_piece(at, piece)) failed_ = true;
    at += piece;
    count -= piece;
  }
}

std::optional<std::string> Sha256::finish_hex() {
  if (failed_) return std::nullopt;
  unsigned char digest[32];
  const bool ok = finish_digest(digest);
  // A finished hash cannot be fed again; marking it failed keeps a second finish
  // from reporting a digest of nothing.
  failed_ = true;
  if (!ok) return std::nullopt;
  return hex_lower(digest, sizeof digest);
}

std::optional<std::string> hash_file(const PathString& path, const std::atomic<bool>* stop,
                                     std::uint64_t* bytes_hashed) {
  const UniqueFile file = open_sequential(path);
  if (!file.valid()) return std::nullopt;
  Sha256 hasher;
  std::vector<unsigned char> buffer(hash_buffer_size);
  std::uint64_t total = 0;
  for (;;) {
    if (stop != nullptr && stop->load()) return std::nullopt;
    // A negative result is a read error and 0 is the end of the file; the stop flag is read before
    // each piece, so a stop takes effect within one 1 MiB read.
    const std::int64_t got = read_piece(file, buffer.data(), hash_buffer_size);
    if (got < 0) return std::nullopt;
    if (got == 0) {
      if (bytes_hashed != nullptr) *bytes_hashed = total;
      return hasher.finish_hex();
    }
    hasher.update(buffer.data(), static_cast<std::uint32_t>(got));
    total += static_cast<std::uint64_t>(got);
  }
}

bool OutputFile::write_all(const void* bytes, std::uint32_t count) {
  if (count == 0) return true;
  if (!file_.valid()) return false;
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    // write_some may write fewer bytes than asked, so the loop moves on by what it wrote; 0 means
    // the write failed.
    const std::uint32_t wrote = write_some(at, count < max_piece ? count : max_piece);
    if (wrote == 0) return false;
    at += wrote;
    count -= wrote;
  }
  return true;
}

bool write_file_atomically(const PathString& destination, const void* bytes, std::uint32_t count,
                           const std::atomic<bool>* stop, int held_wait_ms) {
  const PathString temporary = destination + VUP_PATH(".tmp");
  OutputFile file;
  if (file.create(temporary) && file.write_all(bytes, count) && file.flush_and_close() &&
      replace_file_when_free(temporary, destination, stop, held_wait_ms).error == 0) {
    return true;
  }
  // Whatever step failed, the old destination is still whole; only the
  // temporary neighbour has to go.
  file.close();
  remove_file(temporary);
  return false;
}

std::string display_path(PathView path) { return narrow_ascii(without_long_prefix(path)); }

std::optional<std::uint64_t> largest_file_on(std::string_view file_system) {
  std::string name(file_system);
  // Windows reports "FAT32" and Linux "vfat", so the name is lower-cased before it is compared.
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (const std::string_view fat : {"fat", "fat12", "fat16", "fat32", "vfat", "msdos", "fuse.fusefat"}) {
    // This is 4294967295, one byte below max_manifest_file_size.
    if (name == fat) return std::uint64_t{0xFFFFFFFF};
  }
  return std::nullopt;
}

}  // namespace vup
