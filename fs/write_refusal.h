// Why the system refused to create, replace or delete a file. A player sees one of
// a few causes, each with its own sentence: another program holds the file for a
// moment, the file is read-only, the folder cannot be written with the player's
// rights, security software removed or blocked the file, or the disk is full. The
// decisions take the platform's numbers and attributes as inputs, so each is
// tested on every build, whatever the system under the test would do.
#pragma once

#include <cstdint>
#include <optional>

#include "fs/platform_path.h"

namespace vup {

enum class WriteRefusal { other, held, read_only, no_rights, security_software, disk_full };

// Windows error numbers the decisions read.
inline constexpr int win_error_access_denied = 5;
inline constexpr int win_error_sharing_violation = 32;
inline constexpr int win_error_handle_disk_full = 39;
inline constexpr int win_error_disk_full = 112;
inline constexpr int win_error_virus_infected = 225;
inline constexpr int win_error_virus_deleted = 226;
inline constexpr int win_error_file_read_only = 6009;
inline constexpr std::uint32_t win_attribute_read_only = 0x1;

// An access-denied failure to replace or delete the file whose attributes were
// read right after it: a file still read-only (its attribute could not be cleared)
// is 6009, "the file is read only"; every other error stays as it was. Only
// access denied on a writable file can mean that another program holds it.
[[nodiscard]] int refine_access_denied(int error, std::optional<std::uint32_t> attributes);

// What a Windows error number of a move or delete says: 5 and 32 are a held file
// (refine_access_denied has already told a read-only one apart).
[[nodiscard]] WriteRefusal classify_windows_error(int error);
// What an errno of a move or delete says on POSIX, where an open file never keeps
// a rename from happening.
[[nodiscard]] WriteRefusal classify_posix_error(int error);

// What a failure to create a new file in a folder says: there access denied means
// the folder, not a held file.
[[nodiscard]] WriteRefusal classify_windows_create_error(int error);
[[nodiscard]] WriteRefusal classify_posix_create_error(int error);

// This platform's: one of the above.
[[nodiscard]] WriteRefusal classify_write_error(int error);
[[nodiscard]] WriteRefusal classify_create_error(int error);

// Whether Windows' Controlled Folder Access is on (blocking or auditing), as
// Defender's settings and policy in the registry say; never on POSIX.
[[nodiscard]] bool controlled_folder_access_on();

// Clears the read-only attribute of a file that the updater is about to replace
// or delete; nothing on POSIX, where the attribute does not exist and a file's
// own permissions never keep it from being replaced.
void make_writable(const PathString& path);

}  // namespace vup
