// The sentences of a refused write: each names the cause the system gave, so that
// a player learns what to do instead of being told to close a game that is not
// running.
#pragma once

#include <string>
#include <string_view>

#include "fs/write_refusal.h"
#include "update/outcome.h"
#include "update/reporter.h"

namespace vup {

// A new file could not be made in `folder` (both for messages): the folder cannot
// be written with the player's rights (with Controlled Folder Access named when
// `folder_access_on`), security software blocked it, or `fallback` + the error.
[[nodiscard]] Outcome create_refused(std::string_view folder, int error, WriteRefusal kind, bool folder_access_on,
                                     const std::string& fallback);

// A checked download could not take the place of `game_path`: held by another
// program (code 32, `in_use_message` when given), read-only, blocked by security
// software, or another error (code 33).
[[nodiscard]] Outcome placement_refused(std::string_view game_path, int error, WriteRefusal kind,
                                        std::string_view in_use_message);

// The checked file at `game_path` was gone right after it was moved into place,
// or its flush was refused as infected (`error`, 0 when none was given).
[[nodiscard]] Outcome removed_by_security_software(std::string_view game_path, int error);

// Writing the download of `game_path` failed with `error`: the disk is full, the
// folder cannot be written, or another error, whose number is kept.
[[nodiscard]] Outcome write_refused(std::string_view game_path, int error, WriteRefusal kind, bool folder_access_on);

// Logs `outcome` as the run's stop, keeping its cause.
[[nodiscard]] Outcome stop_with(Reporter& reporter, Outcome outcome);

}  // namespace vup
