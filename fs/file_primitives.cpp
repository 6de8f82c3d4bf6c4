#include "fs/file_primitives.h"

#include "fs/retry_while_held.h"

namespace vup {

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

std::optional<std::uint64_t> largest_file_on(std::string_view file_system) {
  std::string name(file_system);
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (const std::string_view fat : {"fat", "fat12", "fat16", "fat32", "vfat", "msdos", "fuse.fusefat"}) {
    if (name == fat) return std::uint64_t{0xFFFFFFFF};
  }
  return std::nullopt;
}

}  // namespace vup
