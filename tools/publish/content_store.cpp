/*
 * Hashes the source once for its digest and size, then copies it under a temporary name, hashing
 * the copy as it is written, and renames the copy to its digest name only when the copied byte
 * count and hash match that first read. If a file with the digest name already exists, the
 * function returns at once, so repeated content costs one hash and no copy. Each failure after the
 * temporary is made removes it, and every failure puts a sentence in error.
 */
#include "tools/publish/content_store.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "base/constants.h"
#include "fs/file_primitives.h"

namespace vup::publish {

bool store_file(const PathString& source, const std::string& path, const PathString& files_folder,
                StoredFile& stored, std::string& error) {
  std::optional<std::string> digest = hash_file(source, nullptr, &stored.size);
  if (!digest) {
    error = "cannot read " + path;
    return false;
  }
  stored.sha256 = std::move(*digest);
  if (stored.size > max_manifest_file_size) {
    error = path + " is larger than 4 GiB, the largest file the updater accepts";
    return false;
  }
  const PathString target = files_folder + path_separator + widen_bytes(stored.sha256);
  if (file_stat(target)) return true;  // content-addressed: the same name is the same bytes

  const PathString temporary = target + widen_bytes(temporary_suffix);
  std::ifstream in(std::filesystem::path(source), std::ios::binary);
  OutputFile out;
  if (!in || !out.create(temporary)) {
    error = "cannot copy " + narrow_ascii(source) + " into " + narrow_ascii(files_folder);
    return false;
  }
  Sha256 hash;
  std::uint64_t copied = 0;
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The 32-bit cast keeps every value, because gcount never exceeds the 1 MiB buffer it read
    // into.
    const auto got = static_cast<std::uint32_t>(in.gcount());
    if (got == 0) break;
    hash.update(buffer.data(), got);
    copied += got;
    if (!out.write_all(buffer.data(), got)) {
      out.close();
      remove_file(temporary);
      error = "cannot write " + narrow_ascii(temporary) + " (is the disk full?)";
      return false;
    }
  }
  // A read that reaches end of file sets failbit as well as eofbit, so eof without bad marks a
  // complete read, not an error.
  const bool read_all = in.eof() && !in.bad();
  if (!out.flush_and_close() || !read_all || copied != stored.size || hash.finish_hex() != stored.sha256) {
    remove_file(temporary);
    // read_all picks the message: after a complete read, a different count or hash means the
    // source changed between the two passes.
    error = read_all ? path + " changed while it was being published; publish again" : "cannot read " + path;
    return false;
  }
  if (const int code = replace_file(temporary, target); code != 0) {
    remove_file(temporary);
    error = "cannot move " + narrow_ascii(temporary) + " into place (error " + std::to_string(code) + ")";
    return false;
  }
  return true;
}

}  // namespace vup::publish
