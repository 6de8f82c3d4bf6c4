// The update tree's content store: every file as files/<sha256>, its name its
// content's digest, so one content is stored once whatever paths carry it.
#pragma once

#include <cstdint>
#include <string>

#include "fs/platform_path.h"

namespace vup::publish {

// What a game file became in the tree. Its size and digest come from one read of
// the file, and the content stored under that digest is checked to be what that
// read saw, so the two always agree.
struct StoredFile {
  std::uint64_t size = 0;
  std::string sha256;
};

// Reads `source` once for its size and digest and stores it as files/<digest>
// unless that content is there already: copied under a temporary name, the copy
// hashed as it is written, and moved into place only when it is the content read.
// `path` is the game path the messages name. False with a sentence in `error`; a
// failed copy leaves no temporary file behind.
[[nodiscard]] bool store_file(const PathString& source, const std::string& path, const PathString& files_folder,
                              StoredFile& stored, std::string& error);

}  // namespace vup::publish
